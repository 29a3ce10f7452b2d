// A library without either entry point: it is not an extension.
extern "C" int SomethingElse() { return 0; }
