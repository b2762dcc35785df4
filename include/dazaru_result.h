/* The result record handed to the host application's API-result callback. Its layout is
 * part of the library's binary interface: 1048 bytes, no padding. */
#ifndef DAZARU_RESULT_H
#define DAZARU_RESULT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define DZ_RESULT_EXPORT __attribute__((visibility("default")))
#endif

typedef struct Result {
    int32_t type;      /* which operation the record answers; -1 until set */
    int32_t status;    /* engine status code */
    double value1;
    double value2;
    char message[1024]; /* a zero-terminated text, or binary bytes (value1 then says how many)
                         * that may fill all 1024 */

#ifdef __cplusplus
    Result() : type(-1), status(0), value1(0.0), value2(0.0), message{} {}
    /* Trivial copy and move construction keep the record passed by value like a C struct. */
    Result(const Result&) = default;
    Result(Result&&) = default;
    ~Result() = default;
    DZ_RESULT_EXPORT Result& operator=(const Result& other);
    /* Copies like the copy assignment; the source is left unchanged. */
    DZ_RESULT_EXPORT Result& operator=(Result&& other);
#endif
} Result;

#ifdef __cplusplus
static_assert(sizeof(Result) == 1048, "Result must stay 1048 bytes");
static_assert(offsetof(Result, type) == 0 && offsetof(Result, status) == 4 &&
                  offsetof(Result, value1) == 8 && offsetof(Result, value2) == 16 &&
                  offsetof(Result, message) == 24,
              "Result field offsets are fixed");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(Result) == 1048, "Result must stay 1048 bytes");
_Static_assert(offsetof(Result, type) == 0 && offsetof(Result, status) == 4 &&
                   offsetof(Result, value1) == 8 && offsetof(Result, value2) == 16 &&
                   offsetof(Result, message) == 24,
               "Result field offsets are fixed");
#endif

#endif /* DAZARU_RESULT_H */
