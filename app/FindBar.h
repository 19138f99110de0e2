#pragma once
// The window's find bar: a line above the grid that finds a category as the user types
// (an input method's text too). The first category whose code starts with the text, or
// whose name contains it, becomes current; Enter or F3 goes on to the next match,
// Shift+F3 back to the previous one, wrapping round; Escape closes the bar and gives the
// focus back to where it was. Trailing blanks never count, and a code's letter case does
// not either. When nothing matches, the bar says so and nothing else changes. While a
// category is being changed or added the bar does not move (that would save it): it
// says why.
//
// The bar only moves the dataset; it owns no data. Matching reads each row's two values
// as the dataset shows them, so it works in every character set the dataset reads.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class TDataSet;
class TField;

// Whether a category matches what was typed (Text without its trailing blanks).
bool CategoryMatches(const QString& Code, const QString& Name, const QString& Text);

// Finds categories among a dataset's rows. It keeps the codes and names it read while
// the rows stay as they were (the dataset's DataGeneration), so a keystroke costs a
// look at texts in memory, not a read of every row.
class TCategoryIndex {
public:
    // The row (0-based) of the next category matching Text, looking from From in
    // Direction (+1 or -1) and wrapping round; From itself is looked at first when
    // IncludeFrom. -1 when none matches.
    int Find(const TDataSet& DataSet, const TField* Code, const TField* Name, const QString& Text,
             int From, int Direction, bool IncludeFrom);

private:
    void Read(const TDataSet& DataSet, const TField* Code, const TField* Name);

    const TDataSet* FDataSet = nullptr;
    quint64 FGeneration = 0;
    int FRows = -1;
    int FState = -1;
    std::vector<QString> FCodes, FNames;
};

class TFindBar : public QWidget {
    Q_OBJECT
public:
    TFindBar(TDataSet* DataSet, TField* Code, TField* Name, QWidget* Parent);

    // Shows the bar with the focus in its edit, remembering where the focus was.
    void Open();
    // Hides it and gives the focus back.
    void Close();
    QLineEdit* Edit() const { return FEdit; }
    // What the bar says about the last search: empty, or that nothing matched.
    QString Note() const;
    // Goes to the next (+1) or previous (-1) match after the current category.
    void FindNext(int Direction);

Q_SIGNALS:
    void Closed();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Find(int From, int Direction, bool IncludeFrom);
    void MoveTo(int Row);

    TDataSet* FDataSet;
    TField* FCode;
    TField* FName;
    TCategoryIndex FIndex;
    QLineEdit* FEdit = nullptr;
    QLabel* FNote = nullptr;
    QPointer<QWidget> FReturnFocus;
};
