/*
 * Turns the text of a form description into a tree of objects, properties and values, and supplies
 * the helpers for decoding its bytes and for writing strings and floats in the same syntax. Parse
 * builds a Parser, which pulls tokens from its Lexer one at a time and descends recursively,
 * choosing each branch from the single token held in FTok. Nothing here looks up classes or sets
 * properties; the result is plain data carrying line numbers for later messages. Syntax errors
 * leave as EReadError exceptions, so a caller gets either a complete tree or none.
 */
#include "platform/classes/FormSyntax.h"

#include "platform/classes/EReadError.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

namespace formsyntax {

namespace {

// The type decides which payload field holds data; the others keep their defaults. The line is
// where the token starts, which matters for binary data, since that can run over several lines.
struct Token {
    enum class Type { End, Identifier, Integer, Float, String, Binary, Symbol };
    Type type = Type::End;
    int line = 0;
    QString text; // Identifier, String; the symbol itself
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

// Plain ASCII on purpose of the grammar: an accented letter outside a string ends up as an
// unexpected character. IsIdentifier shares this test, so both agree on what a name is.
bool IsIdentStart(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}
bool IsIdentPart(QChar c) {
    return IsIdentStart(c) || (c.unicode() >= '0' && c.unicode() <= '9');
}
bool IsDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}
// Returns -1 for a character that is no hexadecimal digit. Callers test for that before casting to
// an unsigned type, where -1 would become a huge value.
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

// How a character is shown in a message: printable ones as themselves.
QString Shown(QChar c) {
    // Control characters would garble a message, and half of a surrogate pair cannot be printed
    // alone. U+1F600 outside a string is met as its first half and shown as #55357.
    if (c.unicode() < 32 || c.unicode() == 127 || c.isSurrogate())
        return QStringLiteral("#%1").arg(int(c.unicode()));
    return QStringLiteral("'%1'").arg(c);
}

// Splits the text into tokens, moving FPos forward and counting line feeds in FLine. The text is
// held by reference and must outlive the lexer.
class Lexer {
public:
    Lexer(const QString& Text, const QString& Source) : FText(Text), FSource(Source) {
        if (!FText.isEmpty() && FText.at(0) == QChar(0xFEFF)) FPos = 1; // byte order mark
    }

    int Line() const { return FLine; }

    [[noreturn]] void Fail(int Line, const QString& Detail) const {
        throw EReadError(FSource, Line, Detail);
    }

    // The first character picks the kind of token, and the helpers start with FPos still on it. At
    // the end of the text it returns the default End token, and does so again on further calls, so
    // the parser may keep testing for it.
    Token Next() {
        SkipSpace();
        Token t;
        t.line = FLine;
        if (FPos >= FText.size()) return t;
        const QChar c = FText.at(FPos);
        if (IsIdentStart(c)) {
            const qsizetype start = FPos;
            while (FPos < FText.size() && IsIdentPart(FText.at(FPos)))
                ++FPos;
            t.type = Token::Type::Identifier;
            t.text = FText.mid(start, FPos - start);
            return t;
        }
        // A minus sign belongs to the number and counts only when a digit or '$' follows directly;
        // this also lets Number read the character after the sign without a bounds check. Plus is
        // a separate symbol, used to join strings, and not a sign.
        if (IsDigit(c) || c == u'$' ||
            (c == u'-' && FPos + 1 < FText.size() &&
             (IsDigit(FText.at(FPos + 1)) || FText.at(FPos + 1) == u'$')))
            return Number(t);
        if (c == u'\'' || c == u'#') return String(t);
        if (c == u'{') return Binary(t);
        static const QString symbols = QStringLiteral("=:.,[]()<>+");
        if (symbols.contains(c)) {
            ++FPos;
            t.type = Token::Type::Symbol;
            t.text = c;
            return t;
        }
        Fail(FLine, QStringLiteral("unexpected character %1").arg(Shown(c)));
    }

private:
    void SkipSpace() {
        while (FPos < FText.size()) {
            const QChar c = FText.at(FPos);
            // The line feed falls through to the increment below. Carriage returns are skipped
            // without counting, so a CR LF pair advances the line by one.
            if (c == u'\n')
                ++FLine;
            else if (c != u' ' && c != u'\t' && c != u'\r')
                return;
            ++FPos;
        }
    }

    Token Number(Token& t) {
        const qsizetype start = FPos;
        const bool negative = FText.at(FPos) == u'-';
        if (negative) ++FPos;
        if (FText.at(FPos) == u'$') {
            ++FPos;
            quint64 v = 0;
            int digits = 0;
            while (FPos < FText.size() && HexValue(FText.at(FPos)) >= 0) {
                // Sixteen digits of four bits fill the 64-bit accumulator exactly, so the cap
                // keeps the multiplication from dropping bits. Leading zeros count towards it.
                if (++digits > 16) Fail(t.line, QStringLiteral("number too large"));
                v = v * 16 + quint64(HexValue(FText.at(FPos++)));
            }
            if (digits == 0) Fail(t.line, QStringLiteral("hexadecimal digits expected after '$'"));
            // Without this check $1G would split into the number 1 and a name G. The message
            // includes the offending character.
            if (FPos < FText.size() && IsIdentPart(FText.at(FPos)))
                Fail(t.line, QStringLiteral("malformed number '%1'")
                                 .arg(FText.mid(start, FPos - start + 1)));
            // The negation is done on the unsigned value, where wrapping is well defined: -$10
            // gives -16.
            t.type = Token::Type::Integer;
            // $FFFFFFFFFFFFFFFF is -1: hexadecimal spells the bits.
            t.integer = qint64(negative ? quint64(0) - v : v);
            return t;
        }
        while (FPos < FText.size() && IsDigit(FText.at(FPos)))
            ++FPos;
        bool isFloat = false;
        // The dot is taken only with a digit behind it; otherwise it stays in the text as a symbol
        // of its own.
        if (FPos + 1 < FText.size() && FText.at(FPos) == u'.' && IsDigit(FText.at(FPos + 1))) {
            isFloat = true;
            ++FPos;
            while (FPos < FText.size() && IsDigit(FText.at(FPos)))
                ++FPos;
        }
        // The exponent is looked at through p and FPos moves only once a digit is found. In 2e+
        // the position stays on the e, and the check after this block rejects it as malformed
        // number '2e'.
        if (FPos < FText.size() && (FText.at(FPos) == u'e' || FText.at(FPos) == u'E')) {
            qsizetype p = FPos + 1;
            if (p < FText.size() && (FText.at(p) == u'+' || FText.at(p) == u'-')) ++p;
            if (p < FText.size() && IsDigit(FText.at(p))) {
                isFloat = true;
                FPos = p;
                while (FPos < FText.size() && IsDigit(FText.at(FPos)))
                    ++FPos;
            }
        }
        if (FPos < FText.size() && IsIdentPart(FText.at(FPos)))
            Fail(t.line,
                 QStringLiteral("malformed number '%1'").arg(FText.mid(start, FPos - start + 1)));
        const QString lexeme = FText.mid(start, FPos - start);
        bool ok = false;
        // The spelling decides the type, not the value: 3 is an Integer and 3.0 a Float. A decimal
        // integer must fit a signed 64-bit value, so 9223372036854775808 is refused here although
        // $8000000000000000 is accepted as bits.
        if (isFloat) {
            t.type = Token::Type::Float;
            t.real = lexeme.toDouble(&ok);
            if (!ok || !std::isfinite(t.real))
                Fail(t.line, QStringLiteral("number out of range: %1").arg(lexeme));
        } else {
            t.type = Token::Type::Integer;
            t.integer = lexeme.toLongLong(&ok);
            if (!ok) Fail(t.line, QStringLiteral("number out of range: %1").arg(lexeme));
        }
        return t;
    }

    // One string: quoted runs and #code characters written next to each other.
    Token String(Token& t) {
        // Runs join only when they touch: 'a'#13#10'b' is one token of four characters, while a
        // space between two quoted runs ends the first token.
        t.type = Token::Type::String;
        while (FPos < FText.size()) {
            const QChar c = FText.at(FPos);
            if (c == u'\'') {
                ++FPos;
                for (;;) {
                    // A quoted run may not cross a line end, so a forgotten quote is reported on
                    // its own line instead of swallowing the rest of the description.
                    if (FPos >= FText.size() || FText.at(FPos) == u'\n' || FText.at(FPos) == u'\r')
                        Fail(t.line, QStringLiteral("unterminated string"));
                    const QChar d = FText.at(FPos++);
                    if (d == u'\'') {
                        // A doubled quote stands for one quote character and the run goes on:
                        // 'It''s' yields It's. A single one closes the run, and the outer loop
                        // looks for another piece.
                        if (FPos < FText.size() && FText.at(FPos) == u'\'') {
                            t.text += d;
                            ++FPos;
                            continue;
                        }
                        break;
                    }
                    t.text += d;
                }
            } else if (c == u'#') {
                ++FPos;
                const bool hex = FPos < FText.size() && FText.at(FPos) == u'$';
                if (hex) ++FPos;
                uint code = 0;
                int digits = 0;
                while (FPos < FText.size()) {
                    const int d =
                        hex ? HexValue(FText.at(FPos))
                            : (IsDigit(FText.at(FPos)) ? FText.at(FPos).unicode() - '0' : -1);
                    if (d < 0) break;
                    code = code * (hex ? 16 : 10) + uint(d);
                    ++FPos;
                    // Checked after each digit, so the code cannot grow far enough to overflow.
                    // #1114111 is the highest decimal code accepted, and an eighth digit fails
                    // even when the leading ones are zeros.
                    if (++digits > 7 || code > 0x10FFFF)
                        Fail(t.line, QStringLiteral("character code out of range after '#'"));
                }
                if (digits == 0) Fail(t.line, QStringLiteral("character code expected after '#'"));
                // QString stores UTF-16, so a code above $FFFF becomes a surrogate pair. Smaller
                // codes are appended as one unit unchecked, which lets #55357#56832 form U+1F600
                // and lets a lone surrogate from QuoteString be read back.
                if (code > 0xFFFF) {
                    const char32_t wide = code;
                    t.text += QString::fromUcs4(&wide, 1);
                } else {
                    t.text += QChar(char16_t(code));
                }
            } else {
                break;
            }
        }
        return t;
    }

    Token Binary(Token& t) {
        t.type = Token::Type::Binary;
        ++FPos; // '{'
        // Holds the first digit of a byte until the second arrives, with -1 meaning none is
        // waiting. Blanks and line ends leave it alone, so a byte may be split by them: {0A 1 F}
        // gives the two bytes 0A and 1F.
        int high = -1;
        for (;;) {
            if (FPos >= FText.size())
                Fail(t.line, QStringLiteral("unterminated binary data: '}' missing"));
            const QChar c = FText.at(FPos++);
            if (c == u'}') break;
            if (c == u'\n') {
                ++FLine;
                continue;
            }
            if (c == u' ' || c == u'\t' || c == u'\r') continue;
            const int v = HexValue(c);
            // Uses the current line, because the bad character may be far below the opening brace;
            // the unterminated and odd-count errors name the line of the brace.
            if (v < 0) Fail(FLine, QStringLiteral("bad character %1 in binary data").arg(Shown(c)));
            if (high < 0) {
                high = v;
            } else {
                t.bytes.append(char(high * 16 + v));
                high = -1;
            }
        }
        if (high >= 0) Fail(t.line, QStringLiteral("binary data has an odd number of hex digits"));
        return t;
    }

    const QString& FText;
    QString FSource;
    qsizetype FPos = 0;
    int FLine = 1;
};

// Recursive descent over the token in FTok. Each Parse method is entered with FTok on the first
// token of its construct and leaves it on the first token after it; a method that breaks this
// misleads its caller.
class Parser {
public:
    // Reads the first token at once, so a bad first character already throws from the constructor.
    Parser(const QString& Text, const QString& Source) : FLex(Text, Source) { Advance(); }

    Object Document() {
        if (!IsKeyword(QStringLiteral("object")))
            FLex.Fail(FTok.line,
                      QStringLiteral("'object' expected at the start of the description, found %1")
                          .arg(Describe(FTok)));
        Object root = ParseObject(1);
        // One outer object makes up the whole description. Without this test, text after its end
        // would be dropped silently.
        if (FTok.type != Token::Type::End)
            FLex.Fail(FTok.line, QStringLiteral("%1 after the final 'end'").arg(Describe(FTok)));
        return root;
    }

private:
    void Advance() { FTok = FLex.Next(); }

    // Keywords reach the parser as ordinary identifiers and have meaning only where a method asks
    // for them, in any letter case. In the place of a value, such a word is taken as a plain
    // identifier.
    bool IsKeyword(const QString& Word) const {
        return FTok.type == Token::Type::Identifier &&
               FTok.text.compare(Word, Qt::CaseInsensitive) == 0;
    }
    bool IsSymbol(char16_t S) const {
        return FTok.type == Token::Type::Symbol && FTok.text.at(0) == QChar(S);
    }

    static QString Describe(const Token& T) {
        switch (T.type) {
        case Token::Type::End:
            return QStringLiteral("end of text");
        case Token::Type::Identifier:
            return QStringLiteral("'%1'").arg(T.text);
        case Token::Type::Integer:
        case Token::Type::Float:
            return QStringLiteral("a number");
        case Token::Type::String:
            return QStringLiteral("a string");
        case Token::Type::Binary:
            return QStringLiteral("binary data");
        case Token::Type::Symbol:
            return QStringLiteral("'%1'").arg(T.text);
        }
        return {};
    }

    [[noreturn]] void Expected(const QString& What) const {
        FLex.Fail(FTok.line, QStringLiteral("%1 expected, found %2").arg(What, Describe(FTok)));
    }

    // Copies the text before advancing, because Advance overwrites FTok. The argument What serves
    // only the error message.
    QString Identifier(const QString& What) {
        if (FTok.type != Token::Type::Identifier) Expected(What);
        QString s = FTok.text;
        Advance();
        return s;
    }

    // Bounds the recursion, so deeply nested text ends in an error with a line number rather than
    // exhausting the stack. The root is level 1; nested objects, lists and collections each add
    // one level, and MaxDepth itself is still allowed.
    void CheckDepth(int Depth, int Line) const {
        if (Depth > MaxDepth)
            FLex.Fail(Line, QStringLiteral("nesting deeper than %1 levels").arg(MaxDepth));
    }

    // At 'object'.
    Object ParseObject(int Depth) {
        Object o;
        o.line = FTok.line;
        CheckDepth(Depth, o.line);
        Advance();
        // The name is optional and the colon after the first identifier settles it: with "object
        // A: B" the name is A and the class B, while "object B" leaves the name empty.
        const QString first = Identifier(QStringLiteral("component name or class name"));
        if (IsSymbol(u':')) {
            Advance();
            o.name = first;
            o.className = Identifier(QStringLiteral("class name"));
        } else {
            o.className = first;
        }
        for (;;) {
            // Reports the line where the text ran out and mentions the line of the unclosed
            // object, since the missing end may belong far above. The end of text must be tested
            // in this loop, as it would otherwise surface as a vague complaint about a property
            // name.
            if (FTok.type == Token::Type::End)
                FLex.Fail(
                    FLex.Line(),
                    QStringLiteral("unexpected end of text: 'end' missing for object %1 of line %2")
                        .arg(o.name.isEmpty() ? o.className : o.name)
                        .arg(o.line));
            if (IsKeyword(QStringLiteral("end"))) {
                Advance();
                return o;
            }
            if (IsKeyword(QStringLiteral("object"))) {
                o.children.push_back(ParseObject(Depth + 1));
                continue;
            }
            if (FTok.type != Token::Type::Identifier)
                Expected(QStringLiteral("property name, 'object' or 'end'"));
            // Keeps properties ahead of children in the text. Object stores them in two separate
            // vectors, so their relative order could not be recovered later.
            if (!o.children.empty())
                FLex.Fail(FTok.line,
                          QStringLiteral("property '%1' after nested objects: a component's "
                                         "properties come first")
                              .arg(FTok.text));
            o.properties.push_back(ParseProperty(Depth));
        }
    }

    // At the property name.
    Property ParseProperty(int Depth) {
        // A dotted name becomes a list of steps: Font.Name = 'x' gives the path Font, Name. The
        // depth is passed on unchanged, since a property adds no nesting by itself.
        Property p;
        p.line = FTok.line;
        p.path << Identifier(QStringLiteral("property name"));
        while (IsSymbol(u'.')) {
            Advance();
            p.path << Identifier(QStringLiteral("property name after '.'"));
        }
        if (!IsSymbol(u'=')) Expected(QStringLiteral("'=' after '%1'").arg(p.path.join(u'.')));
        Advance();
        p.value = ParseValue(Depth);
        return p;
    }

    // Simple values are finished here; '[', '(' and '<' hand the started value, with its line
    // already set, to the method for that bracket. Whatever else turns up leaves the switch and
    // fails at the bottom.
    Value ParseValue(int Depth) {
        Value v;
        v.line = FTok.line;
        switch (FTok.type) {
        case Token::Type::Identifier:
            v.kind = Value::Kind::Identifier;
            v.text = FTok.text;
            Advance();
            return v;
        case Token::Type::Integer:
            v.kind = Value::Kind::Integer;
            v.integer = FTok.integer;
            Advance();
            return v;
        case Token::Type::Float:
            v.kind = Value::Kind::Float;
            v.real = FTok.real;
            Advance();
            return v;
        case Token::Type::String:
            v.kind = Value::Kind::String;
            v.text = FTok.text;
            Advance();
            // Since a quoted run cannot cross a line end, long text is continued with a plus:
            // 'abc' + 'def' gives abcdef, with the parts on the same or different lines.
            while (IsSymbol(u'+')) {
                Advance();
                if (FTok.type != Token::Type::String) Expected(QStringLiteral("string after '+'"));
                v.text += FTok.text;
                Advance();
            }
            return v;
        case Token::Type::Binary:
            v.kind = Value::Kind::Binary;
            v.bytes = FTok.bytes;
            Advance();
            return v;
        case Token::Type::Symbol:
            if (IsSymbol(u'[')) return ParseSet(v);
            if (IsSymbol(u'(')) return ParseList(v, Depth);
            if (IsSymbol(u'<')) return ParseCollection(v, Depth);
            break;
        case Token::Type::End:
            break;
        }
        Expected(QStringLiteral("value"));
    }

    // An empty pair of brackets gives no names. A comma must be followed by another element, so
    // [a,] fails, and repeated names are kept as written.
    Value ParseSet(Value& v) {
        v.kind = Value::Kind::Set;
        Advance();
        if (IsSymbol(u']')) {
            Advance();
            return v;
        }
        for (;;) {
            v.names << Identifier(QStringLiteral("set element"));
            if (IsSymbol(u']')) {
                Advance();
                return v;
            }
            if (!IsSymbol(u',')) Expected(QStringLiteral("',' or ']'"));
            Advance();
        }
    }

    // Elements follow each other without separators, and a plus binds strings into one element: (1
    // 'a' 'b' + 'c') has three items, 1, a and bc.
    Value ParseList(Value& v, int Depth) {
        v.kind = Value::Kind::List;
        CheckDepth(Depth + 1, v.line);
        Advance();
        while (!IsSymbol(u')')) {
            if (FTok.type == Token::Type::End)
                FLex.Fail(
                    FLex.Line(),
                    QStringLiteral("unexpected end of text: ')' missing for the list of line %1")
                        .arg(v.line));
            // Refuses opening brackets, so a list holds simple values and not sets, collections or
            // further lists.
            if (FTok.type == Token::Type::Symbol && !IsSymbol(u'+'))
                Expected(QStringLiteral("list element or ')'"));
            v.items.push_back(ParseValue(Depth + 1));
        }
        Advance();
        return v;
    }

    // Each item is a run of properties closed by its own end. An item may be empty: <item Width =
    // 10 end item end> gives two entries, the second without properties.
    Value ParseCollection(Value& v, int Depth) {
        v.kind = Value::Kind::Collection;
        CheckDepth(Depth + 1, v.line);
        Advance();
        while (!IsSymbol(u'>')) {
            if (FTok.type == Token::Type::End)
                FLex.Fail(FLex.Line(),
                          QStringLiteral(
                              "unexpected end of text: '>' missing for the collection of line %1")
                              .arg(v.line));
            if (!IsKeyword(QStringLiteral("item"))) Expected(QStringLiteral("'item' or '>'"));
            const int itemLine = FTok.line;
            Advance();
            std::vector<Property> item;
            for (;;) {
                if (FTok.type == Token::Type::End)
                    FLex.Fail(FLex.Line(),
                              QStringLiteral(
                                  "unexpected end of text: 'end' missing for the item of line %1")
                                  .arg(itemLine));
                if (IsKeyword(QStringLiteral("end"))) {
                    Advance();
                    break;
                }
                if (FTok.type != Token::Type::Identifier)
                    Expected(QStringLiteral("property name or 'end'"));
                // A property in an item can hold another collection, so the raised depth must be
                // passed down for CheckDepth to see this recursion.
                item.push_back(ParseProperty(Depth + 1));
            }
            v.collection.push_back(std::move(item));
        }
        Advance();
        return v;
    }

    Lexer FLex;
    Token FTok;
};

} // namespace

// The temporary Parser refers to Text during this one expression; the returned tree is built from
// copies of the token contents.
Object Parse(const QString& Text, const QString& Source) {
    return Parser(Text, Source).Document();
}

// Strict decoding: a single bad byte rejects the whole description. The stateless flag makes a
// sequence cut off at the end count as an error instead of being held back for more input.
QString DecodeUtf8(const QByteArray& Bytes, const QString& Source) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(Bytes);
    if (!decoder.hasError()) return text;
    // Find the line of the first bad byte by decoding line by line.
    int line = 1;
    qsizetype start = 0;
    // Cutting at line feeds is sound because that byte does not occur inside a multi-byte UTF-8
    // sequence, so a valid line stays valid when decoded alone.
    while (start <= Bytes.size()) {
        qsizetype end = Bytes.indexOf('\n', start);
        if (end < 0) end = Bytes.size();
        QStringDecoder probe(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = probe.decode(Bytes.mid(start, end - start)); // decoding is lazy
        if (probe.hasError()) break;
        ++line;
        start = end + 1;
    }
    // If no line fails by itself, the loop has counted one past the last: two lines with one line
    // feed leave 3 here, brought back to 2.
    line = std::min(line, int(Bytes.count('\n')) + 1);
    throw EReadError(Source, line, QStringLiteral("the description is not valid UTF-8"));
}

// Writes a string so that Lexer::String reads the same characters back. It's, a line feed and x
// become 'It''s'#10'x'. After a code comes a quote, another '#' or the end, so a digit in the text
// cannot be mistaken for part of the code.
QString QuoteString(const QString& Value) {
    QString out;
    bool open = false;
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        const bool pairedHigh =
            c.isHighSurrogate() && i + 1 < Value.size() && Value.at(i + 1).isLowSurrogate();
        // Proper pairs stay together inside the quotes. A half without its partner has no UTF-8
        // form and would be lost when the text is saved, so it is written as a code.
        const bool loneSurrogate =
            c.isSurrogate() && !pairedHigh &&
            !(c.isLowSurrogate() && i > 0 && Value.at(i - 1).isHighSurrogate());
        if (c.unicode() < 32 || c.unicode() == 127 || loneSurrogate) {
            if (open) out += u'\'';
            open = false;
            out += QStringLiteral("#%1").arg(int(c.unicode()));
            continue;
        }
        if (!open) out += u'\'';
        open = true;
        if (c == u'\'') out += u'\'';
        out += c;
    }
    if (open) out += u'\'';
    // An empty string still needs a token, or the property would be left without a value.
    if (out.isEmpty()) out = QStringLiteral("''");
    return out;
}

QString FormatFloat(double Value) {
    // The shortest text that reads back as exactly this value.
    QString s = QString::number(Value, 'g', QLocale::FloatingPointShortest);
    // Keeps the type through a round trip: 3 would be read back as an Integer, so it is written
    // 3.0. Text with an exponent, such as 1e+20, is already read as a Float.
    if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'E')) s += QStringLiteral(".0");
    return s;
}

// Tells whether the lexer would read the text as one identifier: _a1 passes, 1a and an empty text
// do not. Keywords such as end pass too.
bool IsIdentifier(const QString& Text) {
    if (Text.isEmpty() || !IsIdentStart(Text.at(0))) return false;
    for (QChar c : Text)
        if (!IsIdentPart(c)) return false;
    return true;
}

} // namespace formsyntax
