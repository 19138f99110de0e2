// Fuzz target for the stored form description reader.
//
// Any input must end in one of two ways: the reader refuses it with an exception (no
// crash, no sanitizer report, and nothing it created is left alive), or it reads it,
// and then what the writer stores for the form reads back into a form the writer
// stores identically (the description is stable after one round).

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "tests/classes/TestComponents.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Finding(const char* What, const QString& Detail) {
    std::fprintf(stderr, "FINDING: %s\n%s\n", What, Detail.toUtf8().constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterTestClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TTestLog::Clear();
    QString written;
    {
        TTestForm form;
        try {
            ReadComponent(&form, DecodeFormText(bytes, QStringLiteral("fuzz.form")),
                          QStringLiteral("fuzz.form"));
            written = WriteComponent(&form);
        } catch (const std::exception&) {
            if (form.ComponentCount() != 0 || TLiveCount::Count != 1)
                Finding("a refused description left components behind", QString::fromUtf8(bytes));
            if (form.IsLoading() || form.IsReading())
                Finding("a refused description left the form loading", QString::fromUtf8(bytes));
            return 0;
        }
    }
    if (TLiveCount::Count != 0) Finding("components outlived their form", written);

    TTestForm again;
    try {
        ReadComponent(&again, written, QStringLiteral("written.form"));
    } catch (const std::exception& e) {
        Finding("the writer's output does not read back",
                written + QStringLiteral("\n--> ") + QString::fromUtf8(e.what()));
    }
    const QString rewritten = WriteComponent(&again);
    if (rewritten != written)
        Finding("the writer's output changes on a second round",
                written + QStringLiteral("\n--- second round ---\n") + rewritten);
    return 0;
}
