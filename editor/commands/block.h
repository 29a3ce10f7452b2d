#pragma once
// The editor's one block: marking, clearing and finding it (block.cpp), and the operations that
// copy, move and overlay it (block_copy.cpp) or change it in place (block_edit.cpp). The block's
// fields live in the global block; the anchor's end and the shared steps of the operations here.
#include "quiledit/records.h"

#include <new>
#include <string>
#include <string_view>
#include <vector>

extern "C" {
// Sets the in-block flag on the block's elements and, when none is set, the anchor.
Element* blockprep(DocView* view);
// Removes the block: its rows repainted, its elements' flags cleared, its fields reset.
void blockclear();
// A STREAM block of the view goes when the cursor leaves its moving end.
void blockfollow(DocView* view);
// Splits an element after `column` characters; joins the next element onto an element.
int splitelement(DocView* view, Element* element, int column);
int joinelements(DocView* view, Element* element, Element* next);
}

namespace block {

// The anchor: which end of the block marking started at, and its column.
struct Anchor {
  bool set = false;
  bool atLast = false;  // the anchor element is blockLast (else blockFirst)
};
Anchor& anchor();
// The anchor's element, or none without a block.
Element* anchorElement();

// The operations, each with the rest of the BLOCK parameters.
int copy(DocView* view, char* rest, bool move);
int overlay(DocView* view, char* rest);
int remove(DocView* view, char* rest);
int fill(DocView* view, char* rest);
int shift(DocView* view, char* rest);
int changeCase(DocView* view, char* rest, bool upper);

// ---- the steps every operation shares -------------------------------------------------------
bool readOnly(const DocView* view);
// Message `number` with its inserts, the failure reported; returns `rc`.
int fail(DocView* view, int number, const std::vector<std::string>& inserts, int rc);
// An option word the operation does not know: message 194 naming "BLOCK " + the subcommand.
int badOption(DocView* view, const char* word, const char* subcommand);
// No block: message 198 with the subcommand word, -2.
int noBlock(DocView* view, const char* subcommand);
// Takes the view's pending change checkpoint as CHECK would.
void pendingCheckpoint(DocView* view);
// The text and the font string of an element (the font string in full, its default letter
// where it has none), and whether the element has a font string of its own.
std::string textOf(const Element* e);
std::string fontsOf(const Element* e);
bool hasFonts(const Element* e);
// Replaces an element's text and font string (none when `fonts` is empty and the element has
// none) through the element text operations; its marks are shifted for `count` columns
// inserted (kind 1) or deleted (kind 2) at `column`, or none (count 0).
int replace(DocView* view, Element* e, std::string_view text, std::string_view fonts,
            int column = 1, int count = 0, int kind = 0);
// The change point of an operation for undo.
void changePoint(DocView* view, Element* e, int column);
// The block's columns on element e, 1-based and inclusive (the whole text for ELEMENT).
void columns(Element* e, int& first, int& last);
// Marks the block's rows for repaint in every view of the block document.
void repaintRows();
// Every view of the document: cursor off a DBCS second byte, refresh level raised.
void refreshViews(Document* d, uint8_t level);
// Pads the first and last elements of a CHARACTER or STREAM block out to the block columns:
// the larger padding result, a negative one, or 11 (the caller then limits the columns).
int pad(DocView* view);
// The block's elements in order.
std::vector<Element*> elements();
// Whether the element is a message line attached to the element before it.
inline bool attached(const Element* e) { return e && (e->flags3 & ELEM3_MESSAGE); }

// An element and the attached message lines that follow it.
std::vector<Element*> withAttached(Element* e);
// Deletes the elements; the last element of a document stays, emptied.
int deleteElements(DocView* view, const std::vector<Element*>& gone);
inline int deleteWithAttached(DocView* view, Element* e) {
  return deleteElements(view, withAttached(e));
}

// Runs a command's work; out of storage it shows message 321 with `where` and answers -8.
template <class Work>
int guarded(DocView* view, const char* where, Work work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return fail(view, 321, {where}, -8);
  }
}

constexpr int kTextMax = 2502;

}  // namespace block
