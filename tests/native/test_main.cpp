// Runs every registered native test inside an embedded interpreter.
#include <Python.h>

#include <nanobind/nanobind.h>

#include "check.h"

// An empty module whose import starts the nanobind runtime, as importing an extension does:
// without it the results the tests drop (arrays over capsules) would never be released.
NB_MODULE(native_tests, module) { static_cast<void>(module); }

namespace native_test {
std::vector<TestCase> &registry() {
    static std::vector<TestCase> tests;
    return tests;
}
int failures = 0;
} // namespace native_test

int main() {
    PyImport_AppendInittab("native_tests", &PyInit_native_tests);
    Py_InitializeEx(0);
    PyObject *runtime = PyImport_ImportModule("native_tests");
    if (!runtime) {
        PyErr_Print();
        return 1;
    }
    int failed_tests = 0;
    for (const auto &test : native_test::registry()) {
        const int before = native_test::failures;
        try {
            test.body();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "  unexpected exception: %s\n", e.what());
            ++native_test::failures;
        }
        const bool ok = native_test::failures == before;
        failed_tests += ok ? 0 : 1;
        std::printf("%s %s\n", ok ? "PASS" : "FAIL", test.name);
    }
    const int total = static_cast<int>(native_test::registry().size());
    std::printf("%d passed, %d failed\n", total - failed_tests, failed_tests);
    Py_DECREF(runtime);
    Py_Finalize();
    return failed_tests == 0 ? 0 : 1;
}
