// The parts of an .ods package, one at a time (see support/package_with_part.h).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/package_with_part.h"

namespace {

// The mimetype entry comes first, as the format asks.
constexpr std::array<fuzz::PackagePart, 4> kPackage{{
    {"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
    {"META-INF/manifest.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/><manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/></manifest:manifest>)"},
    {"content.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2"><office:automatic-styles><style:style style:name="co1" style:family="table-column"><style:table-column-properties fo:break-before="auto" style:column-width="2.258cm"/></style:style><style:style style:name="ce1" style:family="table-cell" style:parent-style-name="Default"/></office:automatic-styles><office:body><office:spreadsheet><table:table table:name="My Sheet Name"><table:table-column table:style-name="co1" table:number-columns-repeated="4"/><table:table-row><table:table-cell/><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="2" table:number-columns-repeated="2"><text:p>2</text:p></table:table-cell></table:table-row><table:table-row table:number-rows-repeated="2"><table:table-cell office:value-type="string" table:style-name="ce1"><text:p>база <text:s text:c="2"/>1</text:p></table:table-cell><table:table-cell office:value-type="date" office:date-value="2024-01-31T10:00:00"><text:p>31.01.24</text:p></table:table-cell><table:table-cell office:value-type="boolean" office:boolean-value="true"><text:p>ИСТИНА</text:p></table:table-cell></table:table-row></table:table><table:named-expressions/></office:spreadsheet></office:body></office:document-content>)"},
    {"styles.xml",
     R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2"><office:styles><number:number-style style:name="N0"><number:number number:min-integer-digits="1"/></number:number-style><style:style style:name="Default" style:family="table-cell"><style:text-properties fo:font-size="10pt"/></style:style></office:styles></office:document-styles>)"},
}};

}  // namespace

// Called by libFuzzer again and again in one process, each time with fresh bytes. They go to
// ReadPackageWithPart beside a small, complete package, so a run starts from a workbook whose
// other parts are well formed. Its sheet packs in the format's shorthand: row 1 is an empty cell,
// a 1 and a 2 repeated over two columns, so A1 is empty, B1 is 1, C1 and D1 are 2, four columns as
// the column entry says. The second row element counts twice, which makes three rows in all, each
// copy holding a string, a date and a boolean.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so one object, constructed at the first input, serves all later ones instead of a
    // new one per call. State kept in it therefore outlives a single input.
    static fuzz::TemporaryInput file(".ods");
    // The result goes straight back to libFuzzer, where 0 means a normal run and -1 keeps the
    // input out of the corpus. kPackage is constexpr, so no input can alter the parts that the
    // next one starts from.
    return fuzz::ReadPackageWithPart(kPackage, data, size, file);
}
