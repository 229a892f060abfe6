// customer_sample.cpp - the demo table of customer_sample.h.
#include "testdata/customer_sample.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "testdata/ndx_writer.h"
#include "testdata/testdata.h"
#include "util/util.h"

namespace virno::testdata {

namespace {

// A small deterministic generator (xorshift64*), the same on every machine.
struct Rng {
  // The state starts from a fixed nonzero value, so each run draws the same sequence and the
  // sample files come out byte for byte the same.
  std::uint64_t state = 0x9E3779B97F4A7C15ULL;
  // Three shift-xor steps update the state, and the returned value is that state times a constant;
  // the multiplied value is not stored back.
  std::uint64_t Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1DULL;
  }
  // 0..n-1.
  int Below(int n) {
    // n must be at least 1, since zero would be a division by zero; the result is the next value
    // modulo n, so Below(4) gives 0 to 3.
    return static_cast<int>(Next() % static_cast<std::uint64_t>(n));
  }
};

// The array's length comes from the template, so a call never passes it. Each call uses up exactly
// one draw from rng.
template <std::size_t N>
const char* Pick(Rng& rng, const char* const (&list)[N]) {
  return list[rng.Below(static_cast<int>(N))];
}

// The order of this and the other lists is part of the output: an index drawn here picks a name,
// so reordering or adding entries changes every record and key written.
const char* const kFirst[] = {
    "Anna",   "Bruno",  "Carla",  "David",   "Elena",  "Frank",  "Greta",
    "Hugo",   "Ines",   "Jonas",  "Karin",   "Lars",   "Maria",  "Nils",
    "Olga",   "Paul",   "Rita",   "Simon",   "Tanja",  "Uwe",    "Vera",
    "Walter", "Xenia",  "Yves",   "Zoe",     "Andre",  "Chloe",  "Jose",
    "Bjorn",  "Marta",  "Peter",  "Susan",   "Thomas", "Laura",  "Kevin"};
const char* const kLast[] = {
    "Adams",    "Baker",   "Clark",   "Dalton",  "Evans",   "Fischer",
    "Garcia",   "Hansen",  "Ivanov",  "Jensen",  "Keller",  "Lopez",
    "Meyer",    "Nielsen", "Olsen",   "Petrov",  "Quinn",   "Russo",
    "Schmidt",  "Turner",  "Ulrich",  "Vogel",   "Weber",   "Young",
    "Zimmer",   "Moreau",  "Novak",   "Horvat",  "Kowalski", "Brown",
    "O'Brien",  "McLean",  "van Dijk", "de Boer", "Smith",   "Miller"};
// Name and state are kept together, so a record's STATE always matches its CITY.
struct City {
  const char* name;
  const char* state;
};
const City kCities[] = {
    {"Springfield", "IL"}, {"Portland", "OR"},   {"Austin", "TX"},
    {"Boston", "MA"},      {"Denver", "CO"},     {"Madison", "WI"},
    {"Savannah", "GA"},    {"Tucson", "AZ"},     {"Albany", "NY"},
    {"Reno", "NV"},        {"Boise", "ID"},      {"Fargo", "ND"},
    {"Mobile", "AL"},      {"Salem", "OR"},      {"Dover", "DE"},
    {"Helena", "MT"},      {"Omaha", "NE"},      {"Tulsa", "OK"},
    {"Eugene", "OR"},      {"Columbia", "SC"}};
// One note holds a CR LF pair, so at least one memo text spans two lines.
const char* const kNotes[] = {
    "Prefers contact by mail.",
    "Pays on time. Asked for the new catalogue.",
    "Moved last year; check the delivery address.",
    "Large order every spring.\r\nCall before shipping.",
    "Account reviewed, credit limit raised.",
    "Complained about a late delivery; settled with a discount.",
};

// SplitDay's parts are written as eight digits, year then month then day, the text form a 'D'
// field stores; the 16-byte buffer holds those eight digits and the NUL.
std::string Day(Real day) {
  const DayParts p = SplitDay(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", p.year, p.month, p.day);
  return text;
}

}  // namespace

// One pass fills the table, the memo texts and all four index specs, with record numbers 1 to
// kSampleCustomers, and only then writes the files.
bool WriteCustomerSample(const std::string& dir, std::string* error) {
  Rng rng;
  TableSpec table;
  table.version = 0x83;
  table.year = 124;
  table.month = 6;
  table.day = 1;
  // Widths fix the record layout (1 + 76 = 77 bytes) and must agree with the indexes: NAME's 25 is
  // by_name's key length, and CITY 20 plus NAME 25 gives by_city's 45.
  table.fields = {{"NAME", 'C', 25, 0},   {"CITY", 'C', 20, 0},
                  {"STATE", 'C', 2, 0},   {"AMOUNT", 'N', 10, 2},
                  {"SINCE", 'D', 8, 0},   {"ACTIVE", 'L', 1, 0},
                  {"NOTES", 'M', 10, 0}};
  MemoSpec memo;
  NdxSpec by_name;
  by_name.expression = "UPPER(NAME)";
  by_name.key_length = 25;
  NdxSpec by_city;
  by_city.expression = "CITY+NAME";
  by_city.key_length = 45;
  NdxSpec by_date;
  by_date.expression = "SINCE";
  by_date.numeric = true;
  NdxSpec by_amount;
  by_amount.expression = "AMOUNT";
  by_amount.numeric = true;
  const Real first_day = DayFromStorage("19850101");
  // The draws in each pass come in a fixed order (names, city, amount, day, active, memo chance,
  // note); changing that order changes all later data.
  for (int r = 1; r <= kSampleCustomers; ++r) {
    const std::string name =
        std::string(Pick(rng, kFirst)) + " " + Pick(rng, kLast);
    const City& city = kCities[rng.Below(static_cast<int>(std::size(kCities)))];
    char amount[32];
    // Below(2000000) gives 0..1999999; less 150000 and divided by 100 this is -1500.00 to
    // 18499.99, so some amounts are negative.
    std::snprintf(amount, sizeof amount, "%.2f",
                  (rng.Below(2000000) - 150000) / 100.0);
    const Real since = first_day + rng.Below(14000);
    const bool active = rng.Below(4) != 0;
    std::string note;
    // About one record in three gets a memo. MemoBlocks lays out all texts pushed so far, so its
    // last element is the block where this new text starts; the first memo gets block 1.
    if (rng.Below(3) == 0) {
      memo.texts.push_back(Pick(rng, kNotes));
      note = std::to_string(MemoBlocks(memo).back());
    }
    const std::string date = Day(since);
    table.records.push_back(
        {{name, city.name, city.state, amount, date, active ? "T" : "F", note},
         false});
    // Record numbers are 1-based and follow the order of table.records, so entry r points at the
    // r-th record written.
    const auto rec = static_cast<std::int32_t>(r);
    by_name.entries.push_back({UpperCase(name), rec});
    // The city is first padded to the CITY width of 20, so every key has the name at the same
    // place, as the stored CITY+NAME text would.
    by_city.entries.push_back(
        {StoredValue(table.fields[1], city.name) + name, rec});
    char day[32];
    // The day value is written as a whole number and turned into its numeric key through the same
    // text path as the amounts.
    std::snprintf(day, sizeof day, "%.0f", since);
    by_date.entries.push_back({NumericKey(std::string_view(day)), rec});
    // The amount key is made from the same text the record stores, so index and table agree.
    by_amount.entries.push_back({NumericKey(std::string_view(amount)), rec});
  }
  // The writes stop at the first failure, which sets *error; files written before it stay on disk.
  return WriteDbf(dir + "/CUSTOMER.DBF", table, error) &&
         WriteDbt(dir + "/CUSTOMER.DBT", memo, error) &&
         WriteNdx(dir + "/CUSTNAME.NDX", by_name, error) &&
         WriteNdx(dir + "/CUSTCITY.NDX", by_city, error) &&
         WriteNdx(dir + "/CUSTDATE.NDX", by_date, error) &&
         WriteNdx(dir + "/CUSTAMT.NDX", by_amount, error);
}

}  // namespace virno::testdata
