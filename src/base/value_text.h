// How the platform shows a value as text, and which texts it reads back as the same value: the
// conversion a cell's number or boolean goes through on its way into the table, and its inverse
// for a text written into a sheet cell.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace base {

// Whole numbers in plain decimal ("3", "-12", all 309 digits of 1e308), other numbers to 15
// significant digits without trailing zeros ("0.5", "0.333333333333333", "1.5E-07").
std::string NumberText(double value);
// "True" or "False".
std::string BooleanText(bool value);

// The number this text stands for when NumberText shows some finite number as exactly this text:
// "2.5", "-3", "1.5E-07", "12345678901234568", and "1.23456789012346E+15" (the text of
// 1234567890123456.5 and its neighbours) as 1234567890123460; not "05", "+5", " 5", "-0", "1e3",
// "2.50", "5E+15", nor a whole number of more digits than a double holds ("12345678901234567"),
// whose text would come back changed.
std::optional<double> NumberFromText(std::string_view text);
// The same for a caller that reads millions of cells: true with the number in `number`.
bool NumberFromText(std::string_view text, double& number);
// True or false for exactly "True" or "False".
std::optional<bool> BooleanFromText(std::string_view text);

}  // namespace base
