// Loaded by the dynamic-loading tests: one exported function and one that is not exported.
#ifdef _WIN32
#define QZ_TESTLIB_EXPORT __declspec(dllexport)
#else
#define QZ_TESTLIB_EXPORT __attribute__((visibility("default")))
#endif

extern "C" QZ_TESTLIB_EXPORT int qz_testlib_answer() { return 42; }

extern "C" int qz_testlib_hidden() { return 7; }
