/* extcalls: a library that scripts call through external_call and extension packages, one
 * function per argument shape. Each result shows which values arrived in which place. */
#include <stdio.h>
#include <string.h>

static double g_calls = 0;
static double g_state = 0;

/* Every call of any function counts, so a test can see that nothing was called. */
double calls(void) { return g_calls; }

double add2(double a, double b) { ++g_calls; return a + b; }

/* The place of each argument weighs it: a mix-up of the order changes the sum. */
double weigh5(double a, double b, double c, double d, double e) {
    ++g_calls;
    return a + 2 * b + 3 * c + 4 * d + 5 * e;
}
double weigh16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
               double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
    ++g_calls;
    return a1 + 2 * a2 + 3 * a3 + 4 * a4 + 5 * a5 + 6 * a6 + 7 * a7 + 8 * a8 + 9 * a9 + 10 * a10 + 11 * a11 +
           12 * a12 + 13 * a13 + 14 * a14 + 15 * a15 + 16 * a16;
}

/* A text's length, -1 for a null pointer. */
static double length(const char* s) { return s ? (double)strlen(s) : -1; }

/* real, text, real, text: 1000 a + 100 len(s) + 10 b + len(t) (lengths -1 for null). */
double mix4(double a, const char* s, double b, const char* t) {
    ++g_calls;
    return 1000 * a + 100 * length(s) + 10 * b + length(t);
}

static char g_text[256];
const char* join2(const char* a, const char* b) {
    ++g_calls;
    snprintf(g_text, sizeof g_text, "%s+%s", a ? a : "(null)", b ? b : "(null)");
    return g_text;
}
const char* hello(void) { ++g_calls; return "hello"; }
const char* nothing(void) { ++g_calls; return NULL; }
double number_of(const char* s) { ++g_calls; return length(s); }

/* Init and final functions of an extension package: the state records their order. */
double ext_init(void) { g_state = g_state * 10 + 1; return 0; }
double ext_final(void) { g_state = g_state * 10 + 2; return 0; }
double ext_one(double a) { g_state = g_state * 10 + 3; return a; }
double ext_state(void) { return g_state; }
