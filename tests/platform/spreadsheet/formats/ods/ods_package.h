// OpenDocument spreadsheets built in the tests: the tables given, in a package around them.
#pragma once

#include <string>

#include "platform/spreadsheet/formats/container/zip_builder.h"

namespace spreadsheet_test {

// The package of these tables (prefixed "t:"), with the styles part given.
inline std::string PackOds(const std::string& tables, const std::string& styles = "<x/>") {
    return BuildZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
         {"styles.xml", styles},
         {"content.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
          "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
          "<office:body><office:spreadsheet>" +
              tables + "</office:spreadsheet></office:body></office:document-content>"}});
}

// A number cell, with further attributes when given.
inline std::string Float(int value, const std::string& extra = "") {
    return "<t:table-cell " + extra + " office:value-type=\"float\" office:value=\"" +
           std::to_string(value) + "\"><text:p>" + std::to_string(value) +
           "</text:p></t:table-cell>";
}

}  // namespace spreadsheet_test
