// The library clock and its date arithmetic. Date texts are checked against Python's own
// calendar arithmetic over the same table; the zone cases run in a process of their own, as
// TZ is process-wide.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Time.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/TimeUtility.h"
#include "TamberTestSupport.h"

namespace TimeUtilityTests {

namespace Utility = tamber::Utility;

// Takes calendar numbers and stores them the way std::tm counts: years from 1900 and months from
// 0, so 2016-12-31 becomes 116, 11 and 31. The weekday, day of the year and summer time fields
// stay 0.
std::tm Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    return fields;
}

TEST(TimeUtility, MakeTimeCountsWholeYearsAndRefusesInvalidDates)
{
    struct Case {
        std::tm fields;
        int64_t seconds;
    };
    // 1 March 1972 is two years of 365 days plus 31 + 29 days, 790 in all, and 790 * 86400 =
    // 68256000. 2000 is a leap year and 2100 is not, so only the first has a 29 February. Month
    // 13, day 0, 31 April and a year before 1900 all give -1 instead of rolling over into a
    // neighbouring date.
    const Case cases[] = {
        {Fields(1970, 1, 1), 0},
        {Fields(1972, 3, 1), 68256000},
        {Fields(2000, 2, 29), 951782400},
        {Fields(2001, 2, 29), -1},
        {Fields(2100, 2, 29), -1},
        {Fields(2016, 12, 31, 23, 59, 59), 1483228799},
        {Fields(2016, 13, 1), -1},
        {Fields(2016, 4, 31), -1},
        {Fields(2016, 1, 0), -1},
        {Fields(1899, 1, 1), -1},
        // Years before 1970 count nothing: only the day within the year.
        {Fields(1969, 1, 2), 86400},
    };
    for (const Case& row : cases) {
        // makeTime writes to the fields it is given, so it works on a copy of the constant row.
        std::tm fields = row.fields;
        EXPECT_EQ(Utility::makeTime(fields, true), row.seconds) << fields.tm_year << "-" << fields.tm_mon;
    }
    std::tm epoch = Fields(1970, 1, 1);
    // Called for what it fills in: 1 January 1970 was a Thursday, weekday 4 counted from Sunday as
    // 0.
    Utility::makeTime(epoch, true);
    EXPECT_EQ(epoch.tm_wday, 4);
    EXPECT_EQ(epoch.tm_yday, 0);
    std::tm leapDay = Fields(2016, 12, 31);
    Utility::makeTime(leapDay, true);
    // Days of the year count from 0, so the last day of a leap year is 365.
    EXPECT_EQ(leapDay.tm_yday, 365);
    EXPECT_EQ(leapDay.tm_wday, 6);
}

TEST(TimeUtility, ElapsedTimeReadsABackwardClockAsVeryLong)
{
    EXPECT_EQ(Utility::elapsedTime(5, 10), 5);
    // The expected value is INT64_MAX - 5, where 5 is the second argument. A clock that went back
    // thus reads as an enormous wait, so a timeout compared with it has run out.
    EXPECT_EQ(Utility::elapsedTime(10, 5), 0x7FFFFFFFFFFFFFFA);
    // Taking -5 away from INT64_MAX would pass the top of the range, so the result stays at
    // INT64_MAX.
    EXPECT_EQ(Utility::elapsedTime(INT64_MAX, -5), INT64_MAX);
    // Here the time runs forward, but 5 - INT64_MIN does not fit in 64 signed bits; it gives the
    // same very long value instead of a negative one.
    EXPECT_EQ(Utility::elapsedTime(INT64_MIN, 5), 0x7FFFFFFFFFFFFFFA);
}

TEST(TimeUtility, TheScannerCountsOnlyCompleteForms)
{
    struct Case {
        const char* text;
        bool withZone;
        int32_t count;
        std::vector<int32_t> values;
    };
    // The count tells how far the text went: 3 for a date, 5 with hours and minutes, 6 with
    // seconds, 8 with an offset. An hour without minutes fits no form and gives 0. An offset gives
    // 8 even without seconds, which are then 0. The sign applies to both parts of the offset, so
    // -05:30 gives -5 and -30. A "Z" adds nothing to the count, and an offset is refused where no
    // zone is wanted.
    const Case cases[] = {
        {"2016-12-31", true, 3, {2016, 12, 31, 0, 0, 0, 0, 0}},
        {"2016-12-31T10", true, 0, {}},
        {"2016-12-31T10:20", true, 5, {2016, 12, 31, 10, 20, 0, 0, 0}},
        {"2016-12-31 10.20.30", false, 6, {2016, 12, 31, 10, 20, 30}},
        {"2016-12-31T10:20:30+02:00", true, 8, {2016, 12, 31, 10, 20, 30, 2, 0}},
        {"2016-12-31T10:20:30-05:30", true, 8, {2016, 12, 31, 10, 20, 30, -5, -30}},
        {"2016-12-31T10:20:30Z", true, 6, {2016, 12, 31, 10, 20, 30, 0, 0}},
        {"2016-12-31T10:20:30Z", false, 6, {2016, 12, 31, 10, 20, 30}},
        {"2016-12-31T10:20-01:00", true, 8, {2016, 12, 31, 10, 20, 0, -1, 0}},
        {"2016-12-31T10:20:30+0530", true, 8, {2016, 12, 31, 10, 20, 30, 5, 30}},
        {"2016-12-31T10:20:30+02:00", false, 0, {}},
        {"2016/12\\31", false, 3, {2016, 12, 31, 0, 0, 0}},
        {"", true, 0, {}},
        {"2016--12-31", true, 0, {}},
        {"2016-12-31x", true, 0, {}},
        {"12T10:20:30", true, 0, {}},
    };
    for (const Case& row : cases) {
        // The -7 filler shows whether parts missing from the text are really set to 0 and not just
        // left alone.
        int32_t values[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
        EXPECT_EQ(Utility::parseDateTime(row.text, values, row.withZone), row.count) << row.text;
        // Only the listed values are compared. Refused texts list none, as the array's contents
        // mean nothing after a count of 0.
        for (size_t i = 0; i < row.values.size(); ++i)
            EXPECT_EQ(values[i], row.values[i]) << row.text << " value " << i;
    }
}

// Runs Python on the same texts: strptime with an explicit format, then calendar.timegm.
std::vector<int64_t> PythonSeconds(const std::vector<std::pair<const char*, const char*>>& rows)
{
    std::string script = "import calendar, datetime\nrows = [\n";
    // Raw Python strings carry the backslashes of "02\29\2000" through unchanged. A null format
    // becomes None, which makes strptime raise TypeError, so the row prints -1.
    for (const auto& row : rows)
        script += "  (r'''" + std::string(row.first) + "''', " +
                  (row.second != nullptr ? "r'''" + std::string(row.second) + "'''" : std::string("None")) + "),\n";
    // A text with an offset is moved to UTC before timegm, which ignores zones. Each row prints
    // exactly one number, failures included, so the output lines up with the table by index.
    script += "]\n"
              "for text, form in rows:\n"
              "  try:\n"
              "    parsed = datetime.datetime.strptime(text, form)\n"
              "    if parsed.tzinfo is not None:\n"
              "      parsed = parsed.astimezone(datetime.timezone.utc)\n"
              "    print(calendar.timegm(parsed.timetuple()))\n"
              "  except (TypeError, ValueError):\n"
              "    print(-1)\n";
    // mkstemp writes the final name over the X characters, so the path must be a writable array.
    char path[] = "/tmp/tamber_time_oracle_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    ::close(fd);
    // The temporary stream is closed at the end of this statement, so the whole script is on disk
    // before Python starts.
    std::ofstream(path) << script;
    std::vector<int64_t> seconds;
    if (FILE* pipe = ::popen((std::string("python3 ") + path + " 2>/dev/null").c_str(), "r")) {
        long long value = 0;
        // Reading stops at the end of the output. If python3 cannot be started the list stays
        // empty, which the caller takes as a reason to skip.
        while (std::fscanf(pipe, "%lld", &value) == 1)
            seconds.push_back(value);
        ::pclose(pipe);
    }
    ::unlink(path);
    return seconds;
}

TEST(TimeUtility, ParseTimeAgreesWithAnIndependentCalendar)
{
    struct Case {
        const char* text;
        bool yearFirst;
        const char* pythonFormat; // null: Python reads no date either
    };
    // With yearFirst false the order is month, day, year. Offsets are taken away to reach UTC:
    // 23:59:59+02:00 is 21:59:59 UTC, or 1483228799 - 7200 = 1483221599.
    const std::vector<Case> cases = {
        {"2016-12-31T23:59:59", true, "%Y-%m-%dT%H:%M:%S"},
        {"2016-12-31 23:59:59", true, "%Y-%m-%d %H:%M:%S"},
        {"12/31/2016 23:59:59", false, "%m/%d/%Y %H:%M:%S"},
        {"02\\29\\2000", false, "%m\\%d\\%Y"},
        {"2016-12-31T23:59:59Z", true, "%Y-%m-%dT%H:%M:%SZ"},
        {"2016-12-31T23:59:59+02:00", true, "%Y-%m-%dT%H:%M:%S%z"},
        {"2016-12-31T23:59:59-0530", true, "%Y-%m-%dT%H:%M:%S%z"},
        {"2016-03-01T00:00-01:00", true, "%Y-%m-%dT%H:%M%z"},
        {"1972-03-01T00:00", true, "%Y-%m-%dT%H:%M"},
        {"1970-01-01", true, "%Y-%m-%d"},
        {"2038-01-19T03:14:08", true, "%Y-%m-%dT%H:%M:%S"},
        {"2001-02-29", true, "%Y-%m-%d"},
        {"2016-12", true, nullptr},
        {"2016", true, nullptr},
        {"", true, nullptr},
    };
    std::vector<std::pair<const char*, const char*>> rows;
    for (const Case& row : cases)
        rows.emplace_back(row.text, row.pythonFormat);
    // One Python run answers all the rows, so the interpreter starts only once.
    const std::vector<int64_t> expected = PythonSeconds(rows);
    if (expected.empty())
        GTEST_SKIP() << "python3 is not available";
    // An empty result is skipped above, but a partial one is a failure. The check must also stop
    // the test here, since the loop indexes both lists together.
    ASSERT_EQ(expected.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(Utility::parseTime(cases[i].text, cases[i].yearFirst, true), expected[i]) << cases[i].text;
}

TEST(TimeUtility, HostileTextsGiveMinusOne)
{
    const std::string digits(4096, '7');
    const std::string separators(20, '-');
    // These are over-long numbers, separators with no digits, and surplus parts after a complete
    // time or offset. 4294967296 is 2^32 and would become 0 in a 32-bit field, so the size of a
    // number has to be checked while its digits are read.
    const std::string cases[] = {
        digits,
        separators,
        "2016-12-31T" + digits,
        "4294967296-01-01",
        "2016-99999999999-01",
        "2016-12-31T10:20:30+99999999999:00",
        "2016-12-31T10:20:30:40:50",
        "2016-12-31T10:20:30+02:00:01",
        "2016-12-31T10:20:30+123456",
    };
    // The message shows only the first 40 characters, as some texts hold over 4096.
    for (const std::string& text : cases)
        EXPECT_EQ(Utility::parseTime(text.c_str(), true, true), -1) << text.substr(0, 40);
    EXPECT_EQ(Utility::parseTime(nullptr, true, true), -1);
    // The largest fields stay exact in 64 bits.
    EXPECT_GT(Utility::parseTime("2147483647-12-31T2147483647:2147483647:2147483647+2147483647:2147483647", true, true),
              0);
}

TEST(TimeUtility, TheClockIsUtcSecondsAndABackwardStepIsLogged)
{
    TamberTest::captureLog();
    Platform::SetFixedTimeForTests(1483228799);
    // This reading is the one the next is compared with.
    EXPECT_EQ(Utility::getTime(), 1483228799);
    Platform::SetFixedTimeForTests(1483228000);
    // The earlier time is still returned as it is; the step back of 799 seconds is only logged.
    EXPECT_EQ(Utility::getTime(), 1483228000);
    Platform::ClearFixedTimeForTests();
    EXPECT_TRUE(TamberTest::logHas(":FTL: Time error 1483228000 < 1483228799"));
    // With the fixed time cleared, the real clock answers again, and it is past the end of 2016.
    EXPECT_GT(Utility::getTime(), 1483228799);
}

// TZ is process-wide: these run in a child process of their own.
AUREVANT_OWN_PROCESS_SUITE(TimeZone);

// Keeps the zone found at the start and puts it back after each test, so no case depends on the
// one before it.
class TimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        // An unset TZ and an empty one are different settings, so the flag is kept beside the
        // text.
        hadZone = old != nullptr;
        // The text is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        if (hadZone)
            saved = old;
    }
    void TearDown() override
    {
        // A fixed clock would otherwise carry over into the next test along with the zone.
        Platform::ClearFixedTimeForTests();
        if (hadZone)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void Use(const char* zone)
    {
        setenv("TZ", zone, 1);
        // localtime_r is not required to look at TZ again by itself, so each change has to be
        // followed by tzset.
        tzset();
    }
    bool hadZone = false;
    std::string saved;
};

TEST_F(TimeZone, UtcHasNoOffsets)
{
    Use("UTC0");
    EXPECT_EQ(Utility::getDstOffset(), 0);
    EXPECT_EQ(Utility::getUtcOffset(), 0);
    std::tm local = Fields(2016, 7, 1, 12);
    // Each call gets its own copy because makeTime may change the fields it reads.
    std::tm plain = local;
    EXPECT_EQ(Utility::makeTime(local, false), Utility::makeTime(plain, true));
}

TEST_F(TimeZone, CentralEuropeanOffsetsAndTheClockMatchTheLocalReading)
{
    // POSIX zone texts count westward, so CET-1 is one hour ahead of UTC. Summer time starts on
    // the last Sunday of March at the default 02:00 and ends on the last Sunday of October at
    // 03:00.
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        int64_t instant;
        int64_t dstOffset;
    };
    // Both offsets are what must be added to a local reading to reach UTC. 1 July 12:00 UTC reads
    // 14:00 locally, and -3600 twice leads back to 12:00. The UTC offset stays at -3600 all year,
    // as the summer hour is reported apart from it. The two changeover rows are the first seconds
    // under the new rule.
    const Case cases[] = {
        {1451606400, 0},     // 2016-01-01 00:00 UTC, winter
        {1467374400, -3600}, // 2016-07-01 12:00 UTC, summer
        {1459040400, -3600}, // 2016-03-27 01:00 UTC, just after the spring change
        {1477789200, 0},     // 2016-10-30 01:00 UTC, just after the autumn change
        {1483228799, 0},     // 2016-12-31 23:59:59 UTC
    };
    for (const Case& row : cases) {
        Platform::SetFixedTimeForTests(row.instant);
        EXPECT_EQ(Utility::getDstOffset(), row.dstOffset) << row.instant;
        EXPECT_EQ(Utility::getUtcOffset(), -3600) << row.instant;
        const time_t instant = static_cast<time_t>(row.instant);
        std::tm local{};
        ASSERT_NE(localtime_r(&instant, &local), nullptr);
        // The local reading plus the offsets is the instant again, and the clock says the same.
        EXPECT_EQ(Utility::makeTime(local, false), row.instant) << row.instant;
        EXPECT_EQ(Utility::getTime(), row.instant);
    }
}

TEST_F(TimeZone, TheRepeatedAutumnHourDoesNotStepTheClockBack)
{
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    TamberTest::captureLog();
    // 400 seconds before the first instant of the loop, so each later reading moves forward.
    Platform::SetFixedTimeForTests(1477787000);
    Utility::getTime(); // the step from the real clock is not this case's
    // Counts the matching lines instead of asking whether one exists, since the step from the real
    // clock may already have logged one.
    const auto timeErrors = [] {
        size_t count = 0;
        for (const std::string& line : TamberTest::capturedLines())
            count += line.find("Time error") != std::string::npos ? 1 : 0;
        return count;
    };
    const size_t before = timeErrors();
    // 02:30 local twice: first in summer time, then in winter time.
    for (int64_t instant : {int64_t{1477787400}, int64_t{1477791000}}) {
        // The instants are 00:30 and 01:30 UTC, an hour apart, though both read 02:30 on a local
        // clock. A time built from the local reading alone would not move between them.
        Platform::SetFixedTimeForTests(instant);
        EXPECT_EQ(Utility::getTime(), instant);
    }
    EXPECT_EQ(timeErrors(), before);
}

TEST_F(TimeZone, TheAgeCutoffIsTheLocalDateThirteenYearsBack)
{
    Use("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        int64_t now;
        std::tm cutoff;
    };
    // In the first row the UTC date is still 31 May, which would give a cutoff one day too early.
    // From a 29 February the cutoff falls back to 28 February and does not move on to 1 March.
    const Case cases[] = {
        // 1 June 2026, 00:30 local (22:30 UTC the day before): the local date counts.
        {1780266600, Fields(2013, 6, 1)},
        // 29 February 2028 at noon: 2015 has no 29 February.
        {1835434800, Fields(2015, 2, 28)},
        // 29 February 2032: 2019 neither.
        {1961665200, Fields(2019, 2, 28)},
    };
    for (const Case& row : cases) {
        Platform::SetFixedTimeForTests(row.now);
        std::tm expected = row.cutoff;
        // The cutoff is the local midnight that begins the date, not the same time of day: for 1
        // June 2013 that is 22:00 UTC on 31 May.
        EXPECT_EQ(Utility::getAgeLimitTime(), Utility::makeTime(expected, false)) << row.now;
    }
}

} // namespace TimeUtilityTests
