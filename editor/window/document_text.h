#pragma once
// Whether a document holds text: the menu item states and the file dialogs ask it the same way.
#include "quiledit/records.h"

extern "C" {
// 1 when the document holds no text: nothing inserted yet, no element, or one empty element.
int qulIsDocEmpty(const Document* document);
}
