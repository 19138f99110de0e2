/*
 * Reads SQL just far enough to name the one table a query selects from, and writes names so that
 * they read back unchanged. SingleTableName has tokenize cut the text into a flat list in which
 * each token carries its parenthesis depth, then walks that list at depth 0, so that what stands
 * inside parentheses cannot be taken for a part of the outer query. It returns a name or throws;
 * there is no "not found" result. QuoteIdentifier works without the tokens and asks only the
 * reserved word list. The calls share nothing but word sets that are built once and then only
 * read.
 */
#include "platform/data/SqlText.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include <QSet>
#include <QStringList>

#include <vector>

namespace sqltext {

namespace {

struct Token {
    // A Symbol is one character: "<=" comes as two tokens, and so does the number 12.
    enum Kind { Word, Quoted, Symbol } kind;
    QString text; // a word in upper case; a quoted identifier without its quotes
    int depth;    // parenthesis depth at the token
};

// Splits SQL into words, quoted identifiers and symbols, dropping blanks, comments
// and string literals (whose contents must never be taken for keywords).
std::vector<Token> tokenize(const QString& sql) {
    std::vector<Token> tokens;
    int depth = 0;
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        // The order of the tests matters: both comment forms are tried before the symbol branch,
        // which takes a lone '-' or '/'.
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // Stops on the line break, which the next round drops as a blank.
            while (i < n && sql[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else if (c == u'\'') {
            ++i;
            while (i < n) {
                if (sql[i] == u'\'') {
                    // A doubled quote is a quote inside the literal, not its end: 'it''s' is
                    // skipped as one piece. Taking it for the end would turn the rest of the
                    // literal into words.
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c == u'"') {
            QString name;
            ++i;
            while (i < n) {
                if (sql[i] == u'"') {
                    // As in a literal, but the name is kept: "a""b" yields a"b. Case and blanks
                    // stay as written, since a quoted name is exact.
                    if (i + 1 < n && sql[i + 1] == u'"') {
                        name += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                name += sql[i++];
            }
            tokens.push_back({Token::Quoted, name, depth});
        } else if (c.isLetter() || c == u'_') {
            // Digits and '$' count only after the first character, so RDB$DB_KEY is one word.
            // Upper case is how the database stores an unquoted name, and it lets keywords be
            // compared directly.
            const int start = i;
            while (i < n && (sql[i].isLetterOrNumber() || sql[i] == u'_' || sql[i] == u'$'))
                ++i;
            tokens.push_back({Token::Word, sql.mid(start, i - start).toUpper(), depth});
        } else {
            // Both parentheses of a pair carry the outer depth: the closing one lowers it before
            // its token is made, the opening one raises it afterwards. In A(B)C the depths are 0,
            // 0, 1, 0, 0.
            if (c == u')') --depth;
            tokens.push_back({Token::Symbol, QString(c), depth});
            if (c == u'(') ++depth;
            ++i;
        }
    }
    return tokens;
}

// Built at the first call and kept. The words are in upper case and the lookup is exact, so a
// lower-case name is not found here.
const QSet<QString>& reservedWords() {
    static const QSet<QString> words = [] {
        const QStringList list =
            QStringLiteral("ADD ADMIN ALL ALTER AND ANY AS AT AVG BEGIN BETWEEN BIGINT BIT_LENGTH "
                           "BLOB BOOLEAN BOTH BY "
                           "CASE CAST CHAR CHAR_LENGTH CHARACTER CHARACTER_LENGTH CHECK CLOSE "
                           "COLLATE COLUMN COMMIT "
                           "CONNECT CONSTRAINT CORR COUNT COVAR_POP COVAR_SAMP CREATE CROSS "
                           "CURRENT CURRENT_CONNECTION "
                           "CURRENT_DATE CURRENT_ROLE CURRENT_TIME CURRENT_TIMESTAMP "
                           "CURRENT_TRANSACTION CURRENT_USER "
                           "CURSOR DATE DAY DEC DECIMAL DECLARE DEFAULT DELETE DELETING "
                           "DETERMINISTIC DISCONNECT DISTINCT "
                           "DOUBLE DROP ELSE END ESCAPE EXECUTE EXISTS EXTERNAL EXTRACT FALSE "
                           "FETCH FILTER FLOAT FOR "
                           "FOREIGN FROM FULL FUNCTION GDSCODE GLOBAL GRANT GROUP HAVING HOUR IN "
                           "INDEX INNER INSENSITIVE "
                           "INSERT INSERTING INT INTEGER INTO IS JOIN LEADING LEFT LIKE LONG LOWER "
                           "MAX MERGE MIN MINUTE "
                           "MONTH NATIONAL NATURAL NCHAR NO NOT NULL NUMERIC OCTET_LENGTH OF "
                           "OFFSET ON ONLY OPEN OR ORDER "
                           "OUTER OVER PARAMETER PLAN POSITION POST_EVENT PRECISION PRIMARY "
                           "PROCEDURE RDB$DB_KEY "
                           "RDB$RECORD_VERSION REAL RECORD_VERSION RECREATE RECURSIVE REFERENCES "
                           "REGR_AVGX REGR_AVGY "
                           "REGR_COUNT REGR_INTERCEPT REGR_R2 REGR_SLOPE REGR_SXX REGR_SXY "
                           "REGR_SYY RELEASE RETURN "
                           "RETURNING_VALUES RETURNS REVOKE RIGHT ROLLBACK ROW ROW_COUNT ROWS "
                           "SAVEPOINT SCROLL SECOND "
                           "SELECT SENSITIVE SET SIMILAR SMALLINT SOME SQLCODE SQLSTATE START "
                           "STDDEV_POP STDDEV_SAMP SUM "
                           "TABLE THEN TIME TIMESTAMP TO TRAILING TRIGGER TRIM TRUE UNION UNIQUE "
                           "UNKNOWN UPDATE UPDATING "
                           "UPPER USER USING VALUE VALUES VAR_POP VAR_SAMP VARCHAR VARIABLE "
                           "VARYING VIEW WHEN WHERE "
                           "WHILE WITH YEAR")
                .split(u' ', Qt::SkipEmptyParts);
        return QSet<QString>(list.begin(), list.end());
    }();
    return words;
}

// Words that may follow a table name in a single-table query without being its alias.
bool endsTableReference(const QString& word) {
    static const QSet<QString> words = {QStringLiteral("WHERE"),  QStringLiteral("ORDER"),
                                        QStringLiteral("GROUP"),  QStringLiteral("HAVING"),
                                        QStringLiteral("PLAN"),   QStringLiteral("ROWS"),
                                        QStringLiteral("FOR"),    QStringLiteral("WITH"),
                                        QStringLiteral("OFFSET"), QStringLiteral("FETCH")};
    return words.contains(word);
}

// LEFT and RIGHT also name functions, so SingleTableName asks this only up to the first clause
// word after the table.
bool startsJoin(const QString& word) {
    static const QSet<QString> words = {QStringLiteral("JOIN"),    QStringLiteral("LEFT"),
                                        QStringLiteral("RIGHT"),   QStringLiteral("INNER"),
                                        QStringLiteral("FULL"),    QStringLiteral("CROSS"),
                                        QStringLiteral("NATURAL"), QStringLiteral("OUTER")};
    return words.contains(word);
}

} // namespace

QString SingleTableName(const QString& Select) {
    const std::vector<Token> t = tokenize(Select);
    // The bounds are tested first, so an index past the end is simply no match. The depth test
    // keeps the FROM in EXTRACT(YEAR FROM D) from being taken for the query's own, and the kind
    // test does the same for a column named "FROM".
    const auto isWord = [&](size_t i, const char* w) {
        return i < t.size() && t[i].kind == Token::Word && t[i].depth == 0 &&
               t[i].text == QLatin1String(w);
    };
    size_t from = 0;
    while (from < t.size() && !isWord(from, "FROM"))
        ++from;
    if (from == t.size()) DatabaseErrorFmt(DbConsts::SNoFromClause);
    // Throws, so nothing after a call to it runs.
    const auto more = [] { DatabaseErrorFmt(DbConsts::SMoreThanOneTable); };
    size_t i = from + 1;
    // An opening parenthesis here is a derived table and is refused as more than one table.
    // Another symbol, or the end of the text, means that no table is named.
    if (i >= t.size() || t[i].kind == Token::Symbol) {
        if (i < t.size() && t[i].text == QLatin1String("(")) more();
        DatabaseErrorFmt(DbConsts::SNoTableAfterFrom);
    }
    // Already in the stored form: customers gives CUSTOMERS, "customers" in quotes stays as it is.
    const QString table = t[i].text;
    ++i;
    // An optional alias, then nothing that brings in another table.
    if (isWord(i, "AS")) ++i;
    // A quoted token here is an alias whatever it spells. A plain word is one only if it neither
    // opens a clause nor brings in another table: in FROM T X WHERE the X is skipped, in FROM T
    // WHERE nothing is.
    if (i < t.size() && t[i].depth == 0 &&
        (t[i].kind == Token::Quoted ||
         (t[i].kind == Token::Word && !endsTableReference(t[i].text) && !startsJoin(t[i].text) &&
          t[i].text != QLatin1String("UNION"))))
        ++i;
    // Up to the first clause word, a comma or a join word at depth 0 means a second table, as in
    // FROM A, B.
    for (; i < t.size(); ++i) {
        if (t[i].depth != 0) continue;
        if (t[i].kind == Token::Symbol && t[i].text == QLatin1String(",")) more();
        if (t[i].kind == Token::Word &&
            (startsJoin(t[i].text) || t[i].text == QLatin1String("UNION") ||
             t[i].text == QLatin1String("FROM")))
            more();
        // Leaves i on the clause word, where the next loop goes on.
        if (t[i].kind == Token::Word && endsTableReference(t[i].text)) break;
    }
    // Behind the clause word commas and join words are ordinary, as in ORDER BY A, B or WHERE
    // LEFT(A, 1) = 'X'. Only UNION or another FROM at depth 0 is still refused.
    for (; i < t.size(); ++i)
        if (t[i].depth == 0 && t[i].kind == Token::Word &&
            (t[i].text == QLatin1String("UNION") || t[i].text == QLatin1String("FROM")))
            more();
    return table;
}

QString QuoteIdentifier(const QString& Name) {
    // A regular identifier: an upper-case letter, then upper-case letters, digits, '_'
    // and '$' (tested by hand: every statement a save writes asks this of each column).
    const auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    // An empty name is not regular, and this test comes before front(), which needs a character.
    // A1 passes; 1A and _A do not.
    bool regular = !Name.isEmpty() && letter(Name.front());
    for (QChar c : Name)
        regular = regular && (letter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'$');
    // Bare text is read back in upper case, so Name must be in that form already: NAME stays bare,
    // while name and ORDER are quoted.
    if (regular && !reservedWords().contains(Name)) return Name;
    QString quoted = Name;
    // Reverses what tokenize does to a quoted name: a"b is written "a""b".
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace sqltext
