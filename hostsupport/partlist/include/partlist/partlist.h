#pragma once
// What partlist exports for the application builder: the class lists of the registration
// tables (C++, throwing the table's Pyx exceptions) and the event list manager (C, never
// throwing).
#include <string>

// For every "YMP" entry of "wqtnctrl.tbl": class, definition file, library, each and a blank.
std::string getAllVendorPartInfo();
// The "CPP" class names of "wqtnctrl.tbl", each followed by a blank.
std::string getAllClassNames();
// The "CPP" class names of "wqtebldr.tbl", each followed by a blank.
std::string getAllBuilderPrivateClassNames();

extern "C" {
// 0 done (also when memory was lacking: no manager then); 1 table missing or malformed;
// 2 resources exhausted; 99 any other error.
int initEvtLstMgr();
// The design-time control's lists for the class, made once per class name and kept until
// termEvtLstMgr; 0 without a manager or on any failure.
const char* getAttrList(const char* className);
const char* getEventList(const char* className);
// 0 done or no manager; 1, 2 and 99 as initEvtLstMgr.
int termEvtLstMgr();
}
