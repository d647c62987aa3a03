// Function_Date: the date built-ins of the Misc family and the calendar rules under them.
//
// A datetime is a real: days since 1899-12-30 00:00 UTC, the time of day as the fraction
// (1970-01-01 00:00 UTC is 25569). Calendar fields are read and built in local time, except
// by the date_inc_ built-ins, which step UTC fields. Times before 1970-01-01 UTC or after
// 3000-12-31 23:59:59 UTC cannot be taken apart: the string forms give "invalid time" and
// the field readers 0.
#pragma once
#include <cstdint>

struct ScriptValue;

// Seconds since 1970-01-01 00:00 UTC -> datetime, in the middle of that second.
double Date_FromSeconds(int64_t seconds);
// Datetime -> seconds since 1970, truncated toward zero (saturating outside 64 bits).
int64_t Date_ToSeconds(double datetime);
// Gregorian: divisible by 4 and not by 100, or by 400.
bool Date_IsLeapYear(int64_t year);
// Days of month 1..12 of that year (0 for another month).
int32_t Date_DaysInMonth(int64_t year, int32_t month);
// year >= 0, month 1..12, day 1..the month's length.
bool Date_IsValidDate(int64_t year, int64_t month, int64_t day);
// Seconds from January 1 00:00 to that day (day of the month from 1) and time.
int64_t Date_SecondsIntoYear(int64_t year, int32_t month, int64_t day, int64_t hour, int64_t minute,
                             int64_t second);

// Adds the 47 date built-ins, in their fixed order, to the built-in function table (the
// Misc family's registration calls it after its own members).
void Date_RegisterFunctions();
