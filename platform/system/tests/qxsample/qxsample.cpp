// A small library that the tests load by its DLL name.
extern "C" int QxSampleEntry(int x) { return x + 1; }
extern "C" const char QxSampleName[] = "qxsample";
