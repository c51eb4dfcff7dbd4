// A minimal check harness for the native tests.
#pragma once

#include <cstdio>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace native_test {

// "bad_alloc", "length_error: <text>" or "" for what `f` throws.
template <class F> std::string failure_of(F &&f) {
    // Only these two exceptions are caught; anything else thrown by `f` propagates to the caller.
    try {
        f();
    } catch (const std::bad_alloc &) {
        return "bad_alloc";
    } catch (const std::length_error &e) {
        return std::string("length_error: ") + e.what();
    }
    return "";
}

// One registered test: the text shown for it and the function that runs its checks.
struct TestCase {
    const char *name;
    std::function<void()> body;
};

std::vector<TestCase> &registry();
extern int failures;

// Each static `Registrar` object appends its case to `registry()` as it is constructed.
struct Registrar {
    Registrar(const char *name, std::function<void()> body) {
        registry().push_back({name, std::move(body)});
    }
};

} // namespace native_test

// The second level forces `__LINE__` to expand before `##` pastes it, giving names like test_42
// rather than test___LINE__.
#define NATIVE_CONCAT2(a, b) a##b
#define NATIVE_CONCAT(a, b) NATIVE_CONCAT2(a, b)
// Declares `test_<line>`, registers it through a static `Registrar`, then opens the function's
// definition, so the braces after the macro become its body. Two uses on one line would clash.
#define TEST_CASE(name)                                                                            \
    static void NATIVE_CONCAT(test_, __LINE__)();                                                  \
    static native_test::Registrar NATIVE_CONCAT(registrar_,                                        \
                                                __LINE__)(name, NATIVE_CONCAT(test_, __LINE__));   \
    static void NATIVE_CONCAT(test_, __LINE__)()

// A failed check prints file, line and condition text and counts the failure, but the test keeps
// running. The `do`/`while (0)` makes the macro one statement inside an unbraced `if`.
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "  %s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #cond);        \
            ++native_test::failures;                                                               \
        }                                                                                          \
    } while (0)
