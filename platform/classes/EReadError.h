#pragma once
// The failure of reading a stored form description: a syntax error, or a description
// that does not fit the classes it names. The message names the description and line,
// e.g. "FrmMorvane.form line 42: unknown property 'Captoin' of TLabel".

#include <QString>

#include <stdexcept>

class EReadError : public std::runtime_error {
public:
    EReadError(const QString& Source, int Line, const QString& Detail)
        : std::runtime_error(Compose(Source, Line, Detail).toStdString()), FSource(Source),
          FLine(Line), FDetail(Detail) {}

    QString Source() const { return FSource; }
    int Line() const { return FLine; }
    QString Detail() const { return FDetail; }

private:
    static QString Compose(const QString& Source, int Line, const QString& Detail) {
        const QString where = QStringLiteral("line %1").arg(Line);
        return (Source.isEmpty() ? where : Source + QLatin1Char(' ') + where) +
               QStringLiteral(": ") + Detail;
    }

    QString FSource;
    int FLine;
    QString FDetail;
};
