// The date built-ins: local fields in and out in several zones, validity, UTC steps, spans,
// comparisons, the string forms and the edges around 1970.
#include "Builtin_Call.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Function_Date.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {
// Zones as POSIX rules, so the tests need no time-zone database.
const char* const kZones[] = {"UTC0", "EST5EDT,M3.2.0,M11.1.0", "CET-1CEST,M3.5.0,M10.5.0/3", "NZST-12NZDT,M9.5.0,M4.1.0/3"};

// Fixture for the date built-ins. It saves TZ in SetUp and restores it, or unsets it, in TearDown.
// tzset runs after every change so the C library's local-time conversions use the new zone.
struct Dates : BuiltinTest {
    std::string oldTz;
    bool hadTz = false;
    void SetUp() override {
        BuiltinTest::SetUp();
        // The comma operator stores both the old value and the fact that TZ was set.
        if (const char* tz = getenv("TZ")) oldTz = tz, hadTz = true;
        Date_RegisterFunctions();
    }
    void TearDown() override {
        Code_Function_Free();
        if (hadTz) setenv("TZ", oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        BuiltinTest::TearDown();
    }
    static void Zone(const char* tz) {
        setenv("TZ", tz, 1);
        tzset();
    }
    // Looks up a built-in's function by name. It flags a failure and returns nullptr if the name
    // is not registered.
    static MathBuiltin* F(const char* name) {
        int32_t id = -1;
        EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
        return id >= 0 ? BuiltinFunctions[id].function : nullptr;
    }
    static Value Run(const char* name, std::initializer_list<Value> args) { return Call(F(name), args); }
    // The UTC datetime of a calendar moment.
    static double Utc(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
        struct tm f {};
        f.tm_year = y - 1900, f.tm_mon = m - 1, f.tm_mday = d, f.tm_hour = h, f.tm_min = mi, f.tm_sec = s;
        return Date_FromSeconds(int64_t(timegm(&f)));
    }
};

TEST_F(Dates, LocalInLocalOutInEveryZone) {
    for (const char* tz : kZones) {
        Zone(tz);
        // The fields are read as local time, and every read-back uses the same zone, so the
        // printed fields match in every zone.
        Value d = Run("date_create_datetime", {2013, 12, 31, 23, 59, 7});
        EXPECT_EQ(Run("date_datetime_string", {d}).Text(), "31/12/2013 23:59:07") << tz;
        EXPECT_EQ(Run("date_date_string", {d}).Text(), "31/12/2013") << tz;
        EXPECT_EQ(Run("date_time_string", {d}).Text(), "23:59:07") << tz;
        EXPECT_EQ(Run("date_get_hour", {d}).Real(), 23) << tz;
        EXPECT_EQ(Run("date_get_weekday", {d}).Real(), 2) << tz; // a Tuesday
        EXPECT_EQ(Run("date_get_day_of_year", {d}).Real(), 365) << tz;
        // 2013 is not a leap year, so February 30 runs two days past February 28, which gives
        // March 2.
        Value feb = Run("date_create_datetime", {2013, 2, 30, 0, 0, 0}); // normalised to March 2
        EXPECT_EQ(Run("date_date_string", {feb}).Text(), "02/03/2013") << tz;
        Value midnight = Run("date_create_date", {2012, 2, 29});
        EXPECT_EQ(Run("date_datetime_string", {midnight}).Text(), "29/02/2012 00:00:00") << tz;
    }
}

TEST_F(Dates, SecondsRoundTripThroughTheMiddleOfTheSecond) {
    for (int64_t t : {int64_t(0), int64_t(1), int64_t(86399), int64_t(1388534399), int64_t(32535215999)})
        EXPECT_EQ(Date_ToSeconds(Date_FromSeconds(t)), t) << t;
    // Second 0 maps to 25569 plus half a second's fraction of a day. Each second is stored at its
    // middle, so converting back lands inside the same second.
    EXPECT_DOUBLE_EQ(Date_FromSeconds(0), 25569 + 0.5 / 86400);
    // Near 1970 too: the first seconds of the epoch keep their place.
    Zone("UTC0");
    EXPECT_EQ(Run("date_datetime_string", {Date_FromSeconds(3)}).Text(), "01/01/1970 00:00:03");
}

TEST_F(Dates, Validity) {
    struct Case {
        const char* name;
        std::initializer_list<Value> args;
        double expected;
    };
    // 1900 is not a leap year but 2000 is. A string field, a fractional hour, hour 24, minute 60
    // and a missing sixth argument all make a date or time invalid.
    const Case cases[] = {
        {"date_valid_date", {2013, 2, 30}, 0},  {"date_valid_date", {2012, 2, 29}, 1},
        {"date_valid_date", {1900, 2, 29}, 0},  {"date_valid_date", {2000, 2, 29}, 1},
        {"date_valid_date", {2000, 13, 1}, 0},  {"date_valid_date", {-1, 1, 1}, 0},
        {"date_valid_date", {2000, 1, "1"}, 0}, {"date_valid_time", {12.5, 0, 0}, 0},
        {"date_valid_time", {24, 0, 0}, 0},     {"date_valid_time", {-1, 0, 0}, 0},
        {"date_valid_time", {23, 59, 59}, 1},   {"date_valid_datetime", {2000, 1, 1, 23, 59, 59}, 1},
        {"date_valid_datetime", {2000, 1, 1, 23, 60, 0}, 0},
        {"date_valid_datetime", {2000, 1, 1, 23, 0}, 0}, // five arguments
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.name, c.args).Real(), c.expected) << c.name;
}

TEST_F(Dates, StepsWorkOnUtcFields) {
    double jan31 = Utc(2013, 1, 31, 12);
    // January 31 plus one month gives February 31. This normalises to March 3 in 2013, and to
    // March 2 in the leap year 2012.
    EXPECT_DOUBLE_EQ(Run("date_inc_month", {jan31, 1}).Real(), Utc(2013, 3, 3, 12));
    EXPECT_DOUBLE_EQ(Run("date_inc_month", {Utc(2012, 1, 31, 12), 1}).Real(), Utc(2012, 3, 2, 12));
    // The day step of 1.9 moves by one day. Hour steps of 1.5 and 2.5 both move by two, consistent
    // with rounding half to even.
    EXPECT_DOUBLE_EQ(Run("date_inc_day", {jan31, 1.9}).Real(), Utc(2013, 2, 1, 12));
    EXPECT_DOUBLE_EQ(Run("date_inc_hour", {jan31, 1.5}).Real(), Utc(2013, 1, 31, 14));
    EXPECT_DOUBLE_EQ(Run("date_inc_hour", {jan31, 2.5}).Real(), Utc(2013, 1, 31, 14));
    EXPECT_DOUBLE_EQ(Run("date_inc_week", {jan31, -1}).Real(), Utc(2013, 1, 24, 12));
    // Adding a year to February 29, 2012 gives February 29, 2013, which normalises to March 1.
    EXPECT_DOUBLE_EQ(Run("date_inc_year", {Utc(2012, 2, 29), 1}).Real(), Utc(2013, 3, 1));
    EXPECT_DOUBLE_EQ(Run("date_inc_second", {jan31, 61}).Real(), Utc(2013, 1, 31, 12, 1, 1));
    // A date that cannot be taken apart, or a step that leaves the integer range, stays.
    EXPECT_DOUBLE_EQ(Run("date_inc_day", {100.0, 1}).Real(), 100.0);
    EXPECT_DOUBLE_EQ(Run("date_inc_year", {jan31, 2147483647.0}).Real(), jan31);
}

TEST_F(Dates, FieldsOfTheYear) {
    Zone("EST5EDT,M3.2.0,M11.1.0");
    Value jan7 = Run("date_create_date", {2014, 1, 7}), jan8 = Run("date_create_date", {2014, 1, 8});
    // January 7, 2014 is still in week 0, and January 8 starts week 1.
    EXPECT_EQ(Run("date_get_week", {jan7}).Real(), 0);
    EXPECT_EQ(Run("date_get_week", {jan8}).Real(), 1);
    EXPECT_EQ(Run("date_get_day_of_year", {Run("date_create_date", {2014, 1, 1})}).Real(), 1);
    Value t = Run("date_create_datetime", {2014, 1, 2, 3, 4, 5});
    // January 2 at 03:04:05 falls in hour 24 + 3 = 27 of the year. The minute and second counts
    // build on it.
    EXPECT_EQ(Run("date_get_hour_of_year", {t}).Real(), 27);
    EXPECT_EQ(Run("date_get_minute_of_year", {t}).Real(), 27 * 60 + 4);
    EXPECT_EQ(Run("date_get_second_of_year", {t}).Real(), (27 * 60 + 4) * 60 + 5);
    EXPECT_EQ(Run("date_days_in_month", {Run("date_create_date", {2012, 2, 10})}).Real(), 29);
    EXPECT_EQ(Run("date_days_in_year", {Run("date_create_date", {1900 + 100, 6, 1})}).Real(), 366);
    EXPECT_EQ(Run("date_leap_year", {Run("date_create_date", {2100, 6, 1})}).Real(), 0);
    EXPECT_EQ(Run("date_is_today", {Run("date_current_datetime", {})}).Real(), 1);
    // Two days after now is not today.
    EXPECT_EQ(Run("date_is_today", {Run("date_inc_day", {Run("date_current_datetime", {}), 2})}).Real(), 0);
}

TEST_F(Dates, SpansComparisonsAndParts) {
    double a = Utc(2014, 3, 1, 21, 36), b = Utc(2014, 3, 5, 2, 24);
    // The year span is the same whichever order the dates are given in.
    EXPECT_DOUBLE_EQ(Run("date_year_span", {a, b}).Real(), Run("date_year_span", {b, a}).Real());
    EXPECT_DOUBLE_EQ(Run("date_day_span", {a, b}).Real(), b - a);
    EXPECT_DOUBLE_EQ(Run("date_hour_span", {a, b}).Real(), (b - a) * 24);
    // The week span is positive even with the later date first.
    EXPECT_DOUBLE_EQ(Run("date_week_span", {b, a}).Real(), (b - a) / 7);
    EXPECT_EQ(Run("date_compare_datetime", {a, b}).Real(), -1);
    EXPECT_EQ(Run("date_compare_datetime", {b, b}).Real(), 0);
    // date_compare_date ignores the time, so two moments on March 1 compare equal.
    EXPECT_EQ(Run("date_compare_date", {Utc(2014, 3, 1, 1), Utc(2014, 3, 1, 23)}).Real(), 0);
    // date_compare_time compares only the times of day: 21:36 comes after 02:24, so the answer is
    // 1.
    EXPECT_EQ(Run("date_compare_time", {a, b}).Real(), 1);
    EXPECT_DOUBLE_EQ(Run("date_date_of", {a}).Real(), std::trunc(Utc(2014, 3, 1)));
    // The time part carries the half-second offset that every stored second has.
    EXPECT_NEAR(Run("date_time_of", {a}).Real(), (21 * 60 + 36.0) / 1440 + 0.5 / 86400, 1e-9);
}

TEST_F(Dates, TimesAloneAndDatesOutsideTheRange) {
    // A time alone is its fraction of a day, whatever the zone.
    for (const char* tz : kZones) {
        Zone(tz);
        // A time alone is its plain fraction of a day, with no half-second offset. 06:30 is 6.5/24
        // in every zone.
        EXPECT_DOUBLE_EQ(Run("date_create_time", {6, 30, 0}).Real(), 6.5 / 24) << tz;
    }
    Zone("UTC0");
    // The value returned for refused dates is half a second before second 0.
    double refused = 25569 - 0.5 / 86400;
    // Both a date before 1970 and absurd fields give this refused value.
    EXPECT_DOUBLE_EQ(Run("date_create_datetime", {1960, 5, 5, 0, 0, 0}).Real(), refused);
    EXPECT_DOUBLE_EQ(Run("date_create_datetime", {-5e9, 1e12, 0, 0, 0, 0}).Real(), refused);
    // A datetime that cannot be converted prints as "invalid time", and its year reads as 0.
    EXPECT_EQ(Run("date_datetime_string", {100.0}).Text(), "invalid time");
    EXPECT_EQ(Run("date_time_string", {5e6}).Text(), "invalid time"); // after the year 3000
    EXPECT_EQ(Run("date_get_year", {100.0}).Real(), 0);
    // The last second of the year 3000 still prints.
    EXPECT_EQ(Run("date_date_string", {Utc(3000, 12, 31, 23, 59, 59)}).Text(), "31/12/3000");
}

TEST_F(Dates, CurrentTimeHasThreeNames) {
    double now = Run("date_current_datetime", {}).Real();
    // date_current_date and date_current_time both land within two seconds of the full current
    // datetime, so neither one is truncated to its part.
    EXPECT_NEAR(Run("date_current_date", {}).Real(), now, 2.0 / 86400);
    EXPECT_NEAR(Run("date_current_time", {}).Real(), now, 2.0 / 86400);
}
} // namespace
