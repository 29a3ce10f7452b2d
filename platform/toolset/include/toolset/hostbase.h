#pragma once
// hostbase: the toolset's host base library; here its product information box.
extern "C" {

// Shows the product information box of the toolset version `version` ("V3R1M0") over `owner`.
// `flag` 0 is the box of a component's first use in the process (message ADE0001I, which also
// says that the component is ready), any other value the plain box (ADE0002I). The answer of
// the box is returned.
int AdeLogo(int flag, void* owner, const char* version);
}
