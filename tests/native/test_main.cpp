// Runs every registered native test inside an embedded interpreter.
#include <Python.h>

#include "check.h"

namespace native_test {
std::vector<TestCase> &registry() {
    static std::vector<TestCase> tests;
    return tests;
}
int failures = 0;
} // namespace native_test

int main() {
    Py_InitializeEx(0);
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
    Py_Finalize();
    return failed_tests == 0 ? 0 : 1;
}
