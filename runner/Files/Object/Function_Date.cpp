// Function_Date: the date built-ins and the calendar rules under them.
#include "Files/Object/Function_Date.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {
// Date_FromSeconds adds half a second before dividing, so converting back with Date_ToSeconds
// lands inside the same second despite rounding. For example, 86400 seconds becomes 25570.0000058,
// and truncating brings it back to 86400 rather than 86399.
constexpr double kEpochDays = 25569.0;      // 1970-01-01 00:00 UTC as a datetime
constexpr int64_t kLastSecond = 32535215999; // 3000-12-31 23:59:59 UTC

// A calendar field less an offset (month - 1, year - 1900), kept inside the field's range.
int Field(int64_t value, int64_t offset) {
    // The subtraction is done in 64 bits and then clamped, so a huge script value saturates
    // instead of wrapping into an unrelated field. For example, Field(2024, 1900) gives 124.
    int64_t v = value - offset;
    return int(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Negative second counts are refused, so every date before 1970 fails to convert, and so does
// every date after kLastSecond.
bool InRange(int64_t t) { return t >= 0 && t <= kLastSecond; }

// Local and UTC fields of a second count, refused outside the supported range.
bool LocalFields(int64_t t, struct tm* out) {
    if (!InRange(t)) return false;
    time_t tt = time_t(t);
    // localtime_r returns null when it cannot represent the time, which is reported here as false.
    return localtime_r(&tt, out) != nullptr;
}
bool UtcFields(int64_t t, struct tm* out) {
    if (!InRange(t)) return false;
    time_t tt = time_t(t);
    return gmtime_r(&tt, out) != nullptr;
}

// Local fields -> seconds; -1 (the refusal value) outside the supported range.
int64_t FromLocalFields(struct tm* fields) {
    // Passing -1 lets mktime decide whether daylight saving applies on that local date. mktime
    // also normalises out-of-range fields: month 13 becomes January of the next year.
    fields->tm_isdst = -1;
    time_t t = mktime(fields);
    // A refused conversion returns -1. Date_FromSeconds turns that into about 25568.99999, which
    // is the refusal datetime just before 1970.
    return InRange(int64_t(t)) ? int64_t(t) : -1;
}

int64_t FromUtcFields(struct tm* fields) {
    // timegm reads the fields as UTC, so daylight saving never shifts the increments.
    time_t t = timegm(fields);
    return InRange(int64_t(t)) ? int64_t(t) : -1;
}

double Now() { return Date_FromSeconds(int64_t(time(nullptr))); }

// ---- The built-ins ------------------------------------------------------------------------

#define DATE_BUILTIN(name) \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argumentCount, ScriptValue* arguments)

// The same function is registered for date_current_date and date_current_time, so all three return
// the full datetime.
DATE_BUILTIN(F_DateCurrentDatetime) {
    (void)argumentCount;
    (void)arguments;
    Code_SetReal(result, Now());
}

// (y, m, d, h, mi, s) as local time: the year rounded and raised to 1900 when below, the
// others truncated.
DATE_BUILTIN(F_DateCreateDatetime) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 6)) return;
    int32_t year = Code_RoundDouble(arguments[0].real);
    // Years from 1900 to 1969 still fall before 1970, fail InRange and give the refusal datetime.
    if (year < 1900) year = 1900;
    struct tm f {};
    f.tm_year = Field(year, 1900);
    // Script months are 1-based while tm_mon is 0-based. The day, hour, minute and second are
    // truncated here, whereas F_DateCreateDate rounds its arguments.
    f.tm_mon = Field(Code_TruncToInt(arguments[1].real), 1);
    f.tm_mday = Code_TruncToInt(arguments[2].real);
    f.tm_hour = Code_TruncToInt(arguments[3].real);
    f.tm_min = Code_TruncToInt(arguments[4].real);
    f.tm_sec = Code_TruncToInt(arguments[5].real);
    Code_SetReal(result, Date_FromSeconds(FromLocalFields(&f)));
}

DATE_BUILTIN(F_DateCreateDate) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 3)) return;
    // The zeroed time fields make the result local midnight of that day.
    struct tm f {};
    f.tm_year = Field(Code_RoundDouble(arguments[0].real), 1900);
    f.tm_mon = Field(Code_RoundDouble(arguments[1].real), 1);
    f.tm_mday = Code_RoundDouble(arguments[2].real);
    Code_SetReal(result, Date_FromSeconds(FromLocalFields(&f)));
}

// A time of day on day 0: its fraction of a day. (Converting the time together with a date
// in 1900 would always give the refusal value, whatever time was asked for.)
DATE_BUILTIN(F_DateCreateTime) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 3)) return;
    double h = Code_RoundDouble(arguments[0].real), mi = Code_RoundDouble(arguments[1].real),
           s = Code_RoundDouble(arguments[2].real);
    // No range check is made. (12, 0, 0) gives 43200 / 86400 = 0.5, and 25 hours gives a value
    // above 1.
    Code_SetReal(result, (h * 3600.0 + mi * 60.0 + s) / 86400.0);
}

// Every argument a real with a whole 32-bit value.
bool AllWhole(int32_t argumentCount, const ScriptValue* arguments, int32_t need) {
    // The argument count must match exactly; extra arguments also fail.
    if (argumentCount != need || !arguments) return false;
    for (int32_t i = 0; i < need; ++i) {
        if (!Code_ArgIsReal(arguments[i])) return false;
        double x = arguments[i].real;
        // The range test runs before the int32_t cast so that the cast is defined. The negated
        // comparison also rejects NaN, and 2.5 fails because int32_t(2.5) is 2, which differs from
        // 2.5.
        if (!(x >= -2147483648.0 && x <= 2147483647.0) || double(int32_t(x)) != x) return false;
    }
    return true;
}

// Hour, minute and second compared unsigned: negative values fail.
bool ValidTime(double h, double mi, double s) {
    // A negative value such as -1 becomes 4294967295 as uint32_t, which is above 23 and so fails.
    return uint32_t(int32_t(h)) <= 23 && uint32_t(int32_t(mi)) <= 59 && uint32_t(int32_t(s)) <= 59;
}

DATE_BUILTIN(F_DateValidDatetime) {
    // Setting the result to 0 first makes every early return report the input as not valid.
    Code_SetReal(result, 0);
    if (!AllWhole(argumentCount, arguments, 6)) return;
    const ScriptValue* a = arguments;
    // Date_IsValidDate accepts any year from 0 upward. There is no upper bound and no 1970 limit
    // here.
    bool ok = Date_IsValidDate(int32_t(a[0].real), int32_t(a[1].real), int32_t(a[2].real)) &&
              ValidTime(a[3].real, a[4].real, a[5].real);
    Code_SetReal(result, ok ? 1 : 0);
}

DATE_BUILTIN(F_DateValidDate) {
    Code_SetReal(result, 0);
    if (!AllWhole(argumentCount, arguments, 3)) return;
    const ScriptValue* a = arguments;
    Code_SetReal(result, Date_IsValidDate(int32_t(a[0].real), int32_t(a[1].real), int32_t(a[2].real)) ? 1 : 0);
}

DATE_BUILTIN(F_DateValidTime) {
    Code_SetReal(result, 0);
    if (!AllWhole(argumentCount, arguments, 3)) return;
    Code_SetReal(result, ValidTime(arguments[0].real, arguments[1].real, arguments[2].real) ? 1 : 0);
}

// The increments step one UTC field and let the conversion normalise the overflow
// (January 31 plus one month is March 3). A date that cannot be taken apart, or a step whose
// field leaves the integer range, gives the date back unchanged.
enum class Step { Year, Month, Day, Hour, Minute, Second };

void Increment(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, Step field, int64_t scale,
               bool truncate) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 2)) return;
    double date = arguments[0].real;
    // The input date is stored first, so each early return leaves the date unchanged.
    Code_SetReal(result, date);
    struct tm f {};
    // The date is taken apart in UTC and rebuilt with timegm, so the local time zone plays no part
    // in stepping.
    if (!UtcFields(Date_ToSeconds(date), &f)) return;
    // The count is multiplied by scale, which is 7 for weeks. Only date_inc_day truncates its
    // count; the other increments round it.
    int64_t n = int64_t(truncate ? Code_TruncToInt(arguments[1].real) : Code_RoundDouble(arguments[1].real)) * scale;
    int* target = field == Step::Year    ? &f.tm_year
                  : field == Step::Month ? &f.tm_mon
                  : field == Step::Day   ? &f.tm_mday
                  : field == Step::Hour  ? &f.tm_hour
                  : field == Step::Minute ? &f.tm_min
                                           : &f.tm_sec;
    int64_t v = int64_t(*target) + n;
    // The sum is formed in 64 bits, so a step that would overflow the int field is detected and
    // refused.
    if (v < INT32_MIN || v > INT32_MAX) return;
    *target = int(v);
    // A result outside the supported range becomes the refusal datetime rather than the unchanged
    // date.
    Code_SetReal(result, Date_FromSeconds(FromUtcFields(&f)));
}

// Each registration fixes the field, the scale and the rounding at compile time, giving each
// built-in its own function.
template <Step F, int64_t Scale, bool Truncate>
DATE_BUILTIN(F_DateInc) {
    Increment(result, argumentCount, arguments, F, Scale, Truncate);
}

// A local field of the date, 0 when the date cannot be taken apart.
template <typename Read>
void LocalRead(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, Read read) {
    if (!Code_ArgsGiven(result, argumentCount, arguments, 1)) return;
    struct tm f {};
    if (LocalFields(Date_ToSeconds(arguments[0].real), &f)) Code_SetReal(result, double(read(f)));
}

// Date_SecondsIntoYear is 0-based in days. A dayOffset of 1 makes the day count 1-based: January 1
// at 23:59:59 gives (86400 + 86399) / 86400 = 1.
int64_t IntoYear(const struct tm& f, int64_t dayOffset) {
    return Date_SecondsIntoYear(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + dayOffset, f.tm_hour, f.tm_min,
                                f.tm_sec);
}

DATE_BUILTIN(F_DateGetYear) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_year + 1900; }); }
DATE_BUILTIN(F_DateGetMonth) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_mon + 1; }); }
// The week is 0-based: January 1 to 7 are week 0.
DATE_BUILTIN(F_DateGetWeek) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_yday / 7; }); }
DATE_BUILTIN(F_DateGetDay) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_mday; }); }
DATE_BUILTIN(F_DateGetHour) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_hour; }); }
DATE_BUILTIN(F_DateGetMinute) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_min; }); }
DATE_BUILTIN(F_DateGetSecond) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_sec; }); }
// tm_wday counts from Sunday, which is 0.
DATE_BUILTIN(F_DateGetWeekday) { LocalRead(result, argumentCount, arguments, [](const tm& f) { return f.tm_wday; }); }
DATE_BUILTIN(F_DateGetDayOfYear) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) { return IntoYear(f, 1) / 86400; });
}
DATE_BUILTIN(F_DateGetHourOfYear) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) { return IntoYear(f, 0) / 3600; });
}
DATE_BUILTIN(F_DateGetMinuteOfYear) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) { return IntoYear(f, 0) / 60; });
}
DATE_BUILTIN(F_DateGetSecondOfYear) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) { return IntoYear(f, 0); });
}
DATE_BUILTIN(F_DateDaysInMonth) {
    LocalRead(result, argumentCount, arguments,
              [](const tm& f) { return Date_DaysInMonth(f.tm_year + 1900, f.tm_mon + 1); });
}
DATE_BUILTIN(F_DateDaysInYear) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) { return Date_IsLeapYear(f.tm_year + 1900) ? 366 : 365; });
}
DATE_BUILTIN(F_DateLeapYear) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) { return Date_IsLeapYear(f.tm_year + 1900) ? 1 : 0; });
}
DATE_BUILTIN(F_DateIsToday) {
    LocalRead(result, argumentCount, arguments, [](const tm& f) {
        struct tm now {};
        time_t t = time(nullptr);
        localtime_r(&t, &now);
        // The year and day of year are compared against the current local time, read again on each
        // call.
        return f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0;
    });
}

// |a - b| in years, months, weeks, days, hours, minutes or seconds.
double YearSpan(double d) { return d / 365.25; }
// A month is taken as 365.25 / 12, about 30.44 days. So a span of 365.25 days gives 12 months, and
// 730.5 days gives 24.
double MonthSpan(double d) { return d * 12 / 365.25; }
double WeekSpan(double d) { return d / 7; }
double DaySpan(double d) { return d; }
double HourSpan(double d) { return d * 24; }
double MinuteSpan(double d) { return d * 1440; }
double SecondSpan(double d) { return d * 86400; }

template <double (*Unit)(double)>
DATE_BUILTIN(F_DateSpan) {
    // Because the difference is absolute, the order of the two dates never changes the sign.
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Code_SetReal(result, Unit(std::fabs(arguments[0].real - arguments[1].real)));
}

// If either value is NaN, neither test holds and the result is -1.
double Compare(double a, double b) { return a == b ? 0 : a > b ? 1 : -1; }
// The fraction keeps the sign of the input: -1.25 gives -0.25.
double Frac(double x) { return x - std::trunc(x); }

DATE_BUILTIN(F_DateCompareDatetime) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2)) Code_SetReal(result, Compare(arguments[0].real, arguments[1].real));
}
DATE_BUILTIN(F_DateCompareDate) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, Compare(std::trunc(arguments[0].real), std::trunc(arguments[1].real)));
}
DATE_BUILTIN(F_DateCompareTime) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 2))
        Code_SetReal(result, Compare(Frac(arguments[0].real), Frac(arguments[1].real)));
}
DATE_BUILTIN(F_DateDateOf) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, std::trunc(arguments[0].real));
}
DATE_BUILTIN(F_DateTimeOf) {
    if (Code_ArgsGiven(result, argumentCount, arguments, 1)) Code_SetReal(result, Frac(arguments[0].real));
}

// The local time printed with format, or "invalid time".
void Print(ScriptValue* result, int32_t argumentCount, const ScriptValue* arguments, const char* format) {
    struct tm f {};
    char text[64];
    // strftime returns 0 when the text does not fit in the 64 bytes, or when it is empty. A
    // missing argument also gives the "invalid time" text.
    if (argumentCount < 1 || !arguments || !LocalFields(Date_ToSeconds(arguments[0].real), &f) ||
        strftime(text, sizeof text, format, &f) == 0) {
        Code_SetStringCopy(result, "invalid time");
        return;
    }
    Code_SetStringCopy(result, text);
}

// The formats print day/month/year, followed by a 24-hour time.
DATE_BUILTIN(F_DateDatetimeString) { Print(result, argumentCount, arguments, "%d/%m/%Y %H:%M:%S"); }
DATE_BUILTIN(F_DateDateString) { Print(result, argumentCount, arguments, "%d/%m/%Y"); }
DATE_BUILTIN(F_DateTimeString) { Print(result, argumentCount, arguments, "%H:%M:%S"); }
} // namespace

double Date_FromSeconds(int64_t seconds) {
    return (double(seconds) + 0.5) / 86400.0 + kEpochDays;
}

// Always measured from 1970: near 25569 too (taking x * 86400 there would land in 2040).
int64_t Date_ToSeconds(double datetime) {
    // std::trunc rounds toward zero, so a datetime before 1970 with a part second rounds up to the
    // later whole second.
    double t = std::trunc((datetime - kEpochDays) * 86400.0);
    // Values beyond int64_t saturate. NaN fails both comparisons and gives INT64_MIN, which
    // InRange then refuses.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return t > 0 ? INT64_MAX : INT64_MIN;
    return int64_t(t);
}

bool Date_IsLeapYear(int64_t year) {
    // This is the Gregorian rule: 1900 is not a leap year, while 2000 is.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t Date_DaysInMonth(int64_t year, int32_t month) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1 to 12 gives 0 days, so no day can be valid in it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && Date_IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool Date_IsValidDate(int64_t year, int64_t month, int64_t day) {
    return year >= 0 && month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(year, int32_t(month));
}

int64_t Date_SecondsIntoYear(int64_t year, int32_t month, int64_t day, int64_t hour, int64_t minute, int64_t second) {
    int64_t days = 0;
    // The loop stops at 12, so month 13 or more counts only the whole year. For example, March 1,
    // 2024 gives 31 + 29 + 0 = 60 days, which is 5184000 seconds.
    for (int32_t m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(year, m);
    days += day - 1;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

void Date_RegisterFunctions() {
    static const BuiltinRegistration kDates[] = {
        {"date_current_datetime", F_DateCurrentDatetime, 0},
        {"date_current_date", F_DateCurrentDatetime, 0},
        {"date_current_time", F_DateCurrentDatetime, 0},
        {"date_create_datetime", F_DateCreateDatetime, 6},
        {"date_create_date", F_DateCreateDate, 3},
        {"date_create_time", F_DateCreateTime, 3},
        {"date_valid_datetime", F_DateValidDatetime, 6},
        {"date_valid_date", F_DateValidDate, 3},
        {"date_valid_time", F_DateValidTime, 3},
        {"date_inc_year", F_DateInc<Step::Year, 1, false>, 2},
        {"date_inc_month", F_DateInc<Step::Month, 1, false>, 2},
        {"date_inc_week", F_DateInc<Step::Day, 7, false>, 2},
        {"date_inc_day", F_DateInc<Step::Day, 1, true>, 2},
        {"date_inc_hour", F_DateInc<Step::Hour, 1, false>, 2},
        {"date_inc_minute", F_DateInc<Step::Minute, 1, false>, 2},
        {"date_inc_second", F_DateInc<Step::Second, 1, false>, 2},
        {"date_get_year", F_DateGetYear, 1},
        {"date_get_month", F_DateGetMonth, 1},
        {"date_get_week", F_DateGetWeek, 1},
        {"date_get_day", F_DateGetDay, 1},
        {"date_get_hour", F_DateGetHour, 1},
        {"date_get_minute", F_DateGetMinute, 1},
        {"date_get_second", F_DateGetSecond, 1},
        {"date_get_weekday", F_DateGetWeekday, 1},
        {"date_get_day_of_year", F_DateGetDayOfYear, 1},
        {"date_get_hour_of_year", F_DateGetHourOfYear, 1},
        {"date_get_minute_of_year", F_DateGetMinuteOfYear, 1},
        {"date_get_second_of_year", F_DateGetSecondOfYear, 1},
        {"date_year_span", F_DateSpan<YearSpan>, 2},
        {"date_month_span", F_DateSpan<MonthSpan>, 2},
        {"date_week_span", F_DateSpan<WeekSpan>, 2},
        {"date_day_span", F_DateSpan<DaySpan>, 2},
        {"date_hour_span", F_DateSpan<HourSpan>, 2},
        {"date_minute_span", F_DateSpan<MinuteSpan>, 2},
        {"date_second_span", F_DateSpan<SecondSpan>, 2},
        {"date_compare_datetime", F_DateCompareDatetime, 2},
        {"date_compare_date", F_DateCompareDate, 2},
        {"date_compare_time", F_DateCompareTime, 2},
        {"date_date_of", F_DateDateOf, 1},
        {"date_time_of", F_DateTimeOf, 1},
        {"date_datetime_string", F_DateDatetimeString, 1},
        {"date_date_string", F_DateDateString, 1},
        {"date_time_string", F_DateTimeString, 1},
        {"date_days_in_month", F_DateDaysInMonth, 1},
        {"date_days_in_year", F_DateDaysInYear, 1},
        {"date_leap_year", F_DateLeapYear, 1},
        {"date_is_today", F_DateIsToday, 1},
    };
    // This assertion fails the build if an entry is added or removed without updating the count of
    // 47.
    static_assert(sizeof kDates / sizeof kDates[0] == 47);
    Code_Function_AddAll(kDates);
}
