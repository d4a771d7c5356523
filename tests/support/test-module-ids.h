// What the test module library (Velmo-Test.sem) registers, and the ids on which
// its modules report to the host.
#pragma once

#include <cstdint>

namespace velmo::test
{

inline constexpr char16_t testEmpty[] = u"Velmo-Test Empty";
inline constexpr char16_t testThrows[] = u"Velmo-Test Throws";        // create function throws
inline constexpr char16_t testNoFunction[] = u"Velmo-Test No Function";
inline constexpr char16_t testPins[] = u"Velmo-Test Pins";
inline constexpr char16_t testNumbering[] = u"Velmo-Test Numbering";
inline constexpr char16_t testThrowingCallback[] = u"Velmo-Test Throwing Callback";
inline constexpr char16_t testLegacy[] = u"Velmo-Test Legacy";
inline constexpr char16_t testLegacyThrows[] = u"Velmo-Test Legacy Throws";

// "Velmo-Test Pins": inputs with callbacks, their echoes, a pin without callback.
inline constexpr int32_t pinsTextIn = 0;
inline constexpr int32_t pinsBoolIn = 1;
inline constexpr int32_t pinsIntIn = 2;
inline constexpr int32_t pinsTextEcho = 3;
inline constexpr int32_t pinsBoolEcho = 4;
inline constexpr int32_t pinsIntEcho = 5;
inline constexpr int32_t pinsWithoutCallback = 6;
// A callback of input n reports the value it saw on pinsReportBase + n.
inline constexpr int32_t pinsReportBase = 100;
// Sent with size 0 by the module's destructor.
inline constexpr int32_t pinsReportDestroyed = 999;

// "Velmo-Test Numbering": which callback ran, with the value it saw.
inline constexpr int32_t numberingReportFirst = 201;      // pin 5, registered first
inline constexpr int32_t numberingReportSecond = 202;     // automatic id after 5
inline constexpr int32_t numberingReportDuplicate = 203;  // second pin asking for 5

// "Velmo-Test Throwing Callback": pin 0 throws, pin 1 reports here.
inline constexpr int32_t throwingReportWorking = 301;

// "Velmo-Test Legacy": legacySetHost bound the module to the host it was given.
inline constexpr int32_t legacyReportCalled = 401;

}  // namespace velmo::test
