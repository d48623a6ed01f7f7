// A shared library that exports no entry point: the host must refuse it by name.
extern "C" __attribute__((visibility("default"))) int qz_not_an_expert() { return 1; }
