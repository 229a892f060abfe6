// variant_code_pages.h - the code page each table of tests/data/variants
// is read in, and what decides it: declared tables by what declares them
// (a .cpg file, the language-driver byte or name), the rest guessed or, for
// ASCII text, the default. The real encodings are those of
// variants/tables.tsv; the code-page tests of the util and table layers
// both hold the choice against this list.
#ifndef VIRNO_TESTS_VARIANT_CODE_PAGES_H_
#define VIRNO_TESTS_VARIANT_CODE_PAGES_H_

#include "util/codepage.h"

namespace virno::test {

struct VariantCodePage {
  const char* path;  // under tests/data/variants/
  KnownCodePage page;
  CodePageSource source;
};

inline constexpr VariantCodePage kVariantCodePages[] = {
    {"dbd-xbase/afox5.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"dbfdatareader/INNAKLKVT20180904.dbf", kCp1251, CodePageSource::kGuessed},
    {"dbfdatareader/client.dbf", kCp437, CodePageSource::kDefault},
    {"foxprodbextractor/table1.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"generated/db3_cp866_ldid26.dbf", kCp866, CodePageSource::kLanguageDriver},
    {"generated/db3_cp866_ldid65.dbf", kCp866, CodePageSource::kLanguageDriver},
    {"generated/dbase7_types.dbf", kCp1252, CodePageSource::kDriverName},
    {"generated/fox_cp850.dbf", kCp850, CodePageSource::kLanguageDriver},
    {"generated/gdal_cp1250.dbf", kCp1250, CodePageSource::kCpg},
    {"generated/gdal_utf8.dbf", kUtf8, CodePageSource::kCpg},
    {"generated/shp_cp1252.dbf", kCp1252, CodePageSource::kCpg},
    {"generated/vfp_nulls.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"generated/vfp_varchar.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"go-dbase/expense_reports.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"jdbf/gds_im.dbf", kCp866, CodePageSource::kGuessed},
    {"jdbf/texto.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"mapshaper/big5.dbf", kCp950, CodePageSource::kGuessed},
    {"mapshaper/cpg/big5.dbf", kCp950, CodePageSource::kCpg},
    {"mapshaper/cpg/latin2.dbf", kIso8859_2, CodePageSource::kCpg},
    {"mapshaper/cpg/win1251.dbf", kCp1251, CodePageSource::kCpg},
    {"mapshaper/gbk.dbf", kCp936, CodePageSource::kGuessed},
    {"mapshaper/latin1.dbf", kCp1252, CodePageSource::kGuessed},
    {"mapshaper/ldid/chinese.dbf", kCp936, CodePageSource::kLanguageDriver},
    {"mapshaper/ne_10m_time_zones.dbf", kCp1252,
     CodePageSource::kLanguageDriver},
    {"mapshaper/utf8.dbf", kUtf8, CodePageSource::kGuessed},
    {"php-xbase/dBaseVII_double.dbf", kCp1252, CodePageSource::kDriverName},
    {"php-xbase/dBaseVII_ts.dbf", kCp866, CodePageSource::kDriverName},
    {"shapefile-js/counties.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"shapefile-rs/file_cp936.dbf", kCp936, CodePageSource::kCpg},
    {"vfp-northwind/categories.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"vfp-northwind/decimaltable.dbf", kCp1252,
     CodePageSource::kLanguageDriver},
    {"vfp-northwind/employees.DBF", kCp1252, CodePageSource::kLanguageDriver},
    {"vfp-northwind/products.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"vfpclient/Artist.DBF", kCp1252, CodePageSource::kLanguageDriver},
    {"vulpo/data3.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"vulpo/datetimes.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"vulpo/deleteds.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"vulpo/example.dbf", kCp437, CodePageSource::kDefault},
    {"vulpo/memopic.dbf", kCp1252, CodePageSource::kLanguageDriver},
    {"vulpo/unknownvarbinary.dbf", kCp1252, CodePageSource::kLanguageDriver},
};

}  // namespace virno::test

#endif  // VIRNO_TESTS_VARIANT_CODE_PAGES_H_
