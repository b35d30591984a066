// How QtTest shows standard strings in a failed QCOMPARE: the text, where it would print <null>.
// Include before the first QCOMPARE that compares one of them.
#pragma once

#include <QtTest>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Quoted UTF-8 as it is, control characters as \xNN so that the line stays one line.
inline QByteArray QuotedText(std::string_view text) {
    QByteArray quoted("\"");
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            quoted += "\\x" +
                      QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

}  // namespace testing_support

namespace QTest {

template <>
inline char* toString(const std::string_view& text) {
    return qstrdup(testing_support::QuotedText(text).constData());
}

template <>
inline char* toString(const std::string& text) {
    return qstrdup(testing_support::QuotedText(text).constData());
}

template <>
inline char* toString(const std::vector<std::string>& texts) {
    QByteArray list("{");
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) list += ", ";
        list += testing_support::QuotedText(texts[i]);
    }
    return qstrdup((list + '}').constData());
}

}  // namespace QTest
