// Loaded by the dynamic-loading tests: one exported function and one that is not exported.
extern "C" __attribute__((visibility("default"))) int qz_testlib_answer() { return 42; }

extern "C" int qz_testlib_hidden() { return 7; }
