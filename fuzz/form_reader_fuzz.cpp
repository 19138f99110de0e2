// Fuzz target for the stored form description reader.
//
// Two kinds of root, chosen by the class the description's outer object names:
//  - TTestForm: the component model's own test components (every kind of value,
//    collections, sub-objects, references), counted so that nothing outlives a read;
//  - any other class: a form of the classes the program registers, as the main
//    window's description uses them: the controls, the data components and the button
//    kit, with handlers of the window's and the kit's event types.
//
// Any input must end in one of two ways: the reader refuses it with an exception (no
// crash, no sanitizer report, nothing it created left behind, the root out of its
// loading state), or it reads it, and then what the writer stores for the form reads
// back into a form the writer stores identically (the description is stable after
// one round), but for what the buttons' language rules make of a button's language
// and hint on reading: those must come back exactly as the rules say. Nothing may
// show a dialog.

#include "dbbuttons/DBSBtn.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/controls/ControlClasses.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/TForm.h"
#include "platform/data/DataClasses.h"
#include "platform/data/TDataSet.h"
#include "tests/classes/TestComponents.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

// The root of the program's classes: the handlers its description and the kit's
// events may bind by name. None does anything.
class TFuzzForm : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TFuzzForm(TComponent* AOwner = nullptr) : TForm(AOwner) {}

    Q_INVOKABLE void SpeedButtonNClick(QObject*) {}
    Q_INVOKABLE void CDS_TaxItemAfterPost(TDataSet*) {}
    Q_INVOKABLE void CDS_TaxItemAfterDelete(TDataSet*) {}
    Q_INVOKABLE void CDS_TaxItemAfterCancel(TDataSet*) {}
    Q_INVOKABLE void BtnGetQuestion(QObject*, QString&, TMsgDlgButtons&, int&) {}
    Q_INVOKABLE void BtnBeforeAction(QObject*, bool&) {}
    Q_INVOKABLE void BtnAfterAction(QObject*, bool&) {}
    Q_INVOKABLE void BtnEnabledChanged(QObject*) {}
};

namespace {

[[noreturn]] void Finding(const char* What, const QString& Detail) {
    std::fprintf(stderr, "FINDING: %s\n%s\n", What, Detail.toUtf8().constData());
    std::abort();
}

bool NamesTestRoot(const QString& Text) {
    const qsizetype colon = Text.indexOf(u':');
    const qsizetype end = Text.indexOf(u'\n');
    return colon >= 0 && (end < 0 || colon < end) &&
           Text.mid(colon + 1, end < 0 ? -1 : end - colon - 1)
                   .trimmed()
                   .compare(QStringLiteral("TTestForm"), Qt::CaseInsensitive) == 0;
}

// A fresh root of the kind Text asks for. Process-wide state that a read may change
// (the kit's default hint language) is reset, so that both rounds start alike.
std::unique_ptr<TComponent> NewRoot(bool TestRoot) {
    DefaultDBButtonLanguage = blUSEnglish;
    if (TestRoot) return std::make_unique<TTestForm>();
    return std::make_unique<TFuzzForm>();
}

// A button's language and hint as the writer stored them, and as reading them back
// must leave them.
struct TButtonText {
    QString Name;
    TDBButtonLanguage Language, ReadLanguage;
    QString Hint, ReadHint;
};

// The buttons of C and what it nests, in the order the writer stores them, which is
// the order reading creates them in.
void CollectButtons(TComponent* Root, TComponent* C, std::vector<TCustomDBSpeedButton*>& Out) {
    for (TComponent* Child : C->GetChildren(Root)) {
        if (auto* B = qobject_cast<TCustomDBSpeedButton*>(Child)) Out.push_back(B);
        CollectButtons(Root, Child, Out);
    }
}

// What reading the written form makes of each button's language and hint. A button
// starts in the default language, which the last stored language read so far set. A
// stored language (any but blUSEnglish, the stored default) follows the stored hint
// and replaces it when it is empty or a default hint of the starting language; a
// button stored without one keeps the language it started in.
std::vector<TButtonText> ExpectedButtonTexts(TComponent* Form) {
    std::vector<TCustomDBSpeedButton*> Buttons;
    CollectButtons(Form, Form, Buttons);
    std::vector<TButtonText> Out;
    TDBButtonLanguage Start = blUSEnglish;
    for (TCustomDBSpeedButton* B : Buttons) {
        TButtonText T{B->Name(), B->Language(), Start, B->Hint(), B->Hint()};
        if (T.Language != blUSEnglish) {
            if (T.Language != Start && B->DataButtonType() != nbCustom &&
                (T.Hint.isEmpty() || IsDefaultHint(T.Hint, Start)))
                T.ReadHint = DBButtonHints[T.Language][B->DataButtonType()].toString();
            T.ReadLanguage = Start = T.Language;
        }
        Out.push_back(T);
    }
    return Out;
}

// Checks that Again's buttons read as Expected says, then gives them back the values
// that were written, so that the rest of the form can be compared as text.
void CheckButtonTexts(TComponent* Again, const std::vector<TButtonText>& Expected,
                      const QString& Written) {
    // Matched by place, not by name: a button may have none.
    std::vector<TCustomDBSpeedButton*> Buttons;
    CollectButtons(Again, Again, Buttons);
    if (Buttons.size() != Expected.size()) Finding("buttons did not read back", Written);
    for (size_t i = 0; i < Buttons.size(); ++i) {
        const TButtonText& T = Expected[i];
        TCustomDBSpeedButton* B = Buttons[i];
        if (B->Language() != T.ReadLanguage || B->Hint() != T.ReadHint)
            Finding("a button's language or hint read back against the rules",
                    QStringLiteral("%1: language %2 hint '%3', expected %4 '%5'\n")
                            .arg(T.Name)
                            .arg(int(B->Language()))
                            .arg(B->Hint())
                            .arg(int(T.ReadLanguage))
                            .arg(T.ReadHint) +
                        Written);
        B->SetLanguage(T.Language);
        B->SetHint(T.Hint);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A connection must never find a configuration (or a server) to talk to.
    qputenv("MORVANE_CONNECTIONS", "/nonexistent/morvane-fuzz/connections.ini");
    // Never destroyed: at exit Qt's own globals may already be gone.
    new QApplication(*argc, *argv);
    SetMessageDlgHandler([](const QString& Msg, TMsgDlgType, TMsgDlgButtons, int) -> TModalResult {
        Finding("reading a description showed a message box", Msg);
    });
    RegisterTestClasses();
    RegisterControlClasses();
    RegisterDataClasses();
    RegisterDBButtonClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    QString text;
    try {
        text = DecodeFormText(bytes, QStringLiteral("fuzz.form"));
    } catch (const std::exception&) {
        return 0;
    }
    const bool testRoot = NamesTestRoot(text);
    TTestLog::Clear();
    QString written;
    std::vector<TButtonText> buttonTexts;
    {
        std::unique_ptr<TComponent> form = NewRoot(testRoot);
        try {
            ReadComponent(form.get(), text, QStringLiteral("fuzz.form"));
            written = WriteComponent(form.get());
            buttonTexts = ExpectedButtonTexts(form.get());
        } catch (const std::exception&) {
            if (form->ComponentCount() != 0 || (testRoot && TLiveCount::Count != 1))
                Finding("a refused description left components behind", text);
            if (form->IsLoading() || form->IsReading())
                Finding("a refused description left the form loading", text);
            return 0;
        }
    }
    if (TLiveCount::Count != 0) Finding("components outlived their form", written);

    std::unique_ptr<TComponent> again = NewRoot(testRoot);
    try {
        ReadComponent(again.get(), written, QStringLiteral("written.form"));
    } catch (const std::exception& e) {
        Finding("the writer's output does not read back",
                written + QStringLiteral("\n--> ") + QString::fromUtf8(e.what()));
    }
    CheckButtonTexts(again.get(), buttonTexts, written);
    const QString rewritten = WriteComponent(again.get());
    if (rewritten != written)
        Finding("the writer's output changes on a second round",
                written + QStringLiteral("\n--- second round ---\n") + rewritten);
    return 0;
}

#include "form_reader_fuzz.moc"
