// customer_sample.h - the bundled demo table: CUSTOMER.DBF with about 1,000
// customers and its memo file, and the indexes CUSTNAME.NDX (UPPER(NAME)),
// CUSTCITY.NDX (CITY + NAME), CUSTDATE.NDX (SINCE, a date key) and
// CUSTAMT.NDX (AMOUNT, a numeric key). The data comes from a fixed seed, so
// every build writes the same bytes.
#ifndef VIRNO_TOOLS_TESTDATA_CUSTOMER_SAMPLE_H_
#define VIRNO_TOOLS_TESTDATA_CUSTOMER_SAMPLE_H_

#include <string>

namespace virno::testdata {

constexpr int kSampleCustomers = 1000;

// Writes the five files into dir. False with *error set on failure.
bool WriteCustomerSample(const std::string& dir, std::string* error);

}  // namespace virno::testdata

#endif  // VIRNO_TOOLS_TESTDATA_CUSTOMER_SAMPLE_H_
