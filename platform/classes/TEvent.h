#pragma once
// Events: procedures bound to a receiver. Code assigns any callable; the stored form
// description binds one by the name of a method of the form (an invokable method
// whose parameters match the event's), and remembers that name so writing the form
// stores it again.

#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <stdexcept>
#include <tuple>
#include <type_traits>

class TEventBase {
public:
    virtual ~TEventBase() = default;
    // Binds the event to Method of Receiver. Fails (std::runtime_error) when the
    // method's parameters do not match the event's.
    virtual void BindMethod(QObject* Receiver, const QMetaMethod& Method) = 0;
    virtual void Clear() = 0;
    virtual bool Assigned() const = 0;
    virtual int ParameterCount() const = 0;
    // The form method this event was bound to by name; empty when bound in code.
    QString MethodName() const { return FMethodName; }

protected:
    // Whether parameter Index of Method can receive a value of type Passed: the same
    // type, or a QObject pointer of a class the method's parameter type is a base of.
    static bool ParameterAccepts(const QMetaMethod& Method, int Index, QMetaType Passed) {
        const QMetaType wanted = Method.parameterMetaType(Index);
        if (wanted.isValid()) {
            if (wanted == Passed) return true;
            constexpr auto ptr = QMetaType::PointerToQObject;
            return wanted.flags().testFlag(ptr) && Passed.flags().testFlag(ptr) &&
                   wanted.metaObject() && Passed.metaObject() &&
                   Passed.metaObject()->inherits(wanted.metaObject());
        }
        // Reference parameters (bool&) have no meta type of their own: compare names,
        // or resolve a registered alias (TMsgDlgButtons&) to its type.
        QByteArray name = Method.parameterTypeName(Index);
        if (name.endsWith('&')) name.chop(1);
        if (name == QByteArray(Passed.name())) return true;
        const QMetaType named = QMetaType::fromName(name);
        return named.isValid() && named == Passed;
    }

    QString FMethodName;
};

template <typename... Args> class TEvent final : public TEventBase {
public:
    using Function = std::function<void(Args...)>;

    TEvent() = default;
    TEvent& operator=(Function F) {
        FFunction = std::move(F);
        FMethodName.clear();
        return *this;
    }
    explicit operator bool() const { return bool(FFunction); }
    void operator()(Args... A) const {
        if (FFunction) FFunction(std::forward<Args>(A)...);
    }
    const Function& function() const { return FFunction; }

    void BindMethod(QObject* Receiver, const QMetaMethod& Method) override {
        if (Method.parameterCount() != int(sizeof...(Args)))
            throw std::runtime_error(
                QStringLiteral("Method %1 takes %2 parameters; the event passes %3")
                    .arg(QString::fromLatin1(Method.name()))
                    .arg(Method.parameterCount())
                    .arg(sizeof...(Args))
                    .toStdString());
        // A wrong parameter type would only show when the event fires; refuse it here.
        const QMetaType passed[] = {QMetaType::fromType<std::remove_cvref_t<Args>>()...,
                                    QMetaType()};
        for (int i = 0; i < int(sizeof...(Args)); ++i)
            if (!ParameterAccepts(Method, i, passed[i]))
                throw std::runtime_error(
                    QStringLiteral("Method %1 takes %2 as parameter %3; the event passes %4")
                        .arg(QString::fromLatin1(Method.name()),
                             QString::fromLatin1(Method.parameterTypeName(i)))
                        .arg(i + 1)
                        .arg(QString::fromLatin1(passed[i].name()))
                        .toStdString());
        QPointer<QObject> target(Receiver);
        QMetaMethod m = Method;
        FFunction = [target, m](Args... A) {
            if (!target) return;
            invokeWith(target.data(), m, std::forward<Args>(A)...);
        };
        FMethodName = QString::fromLatin1(Method.name());
    }
    void Clear() override {
        FFunction = nullptr;
        FMethodName.clear();
    }
    bool Assigned() const override { return bool(FFunction); }
    int ParameterCount() const override { return int(sizeof...(Args)); }

private:
    template <typename T> static QGenericArgument arg(T& v) {
        using Plain = std::remove_cvref_t<T>;
        return QGenericArgument(QMetaType::fromType<Plain>().name(), static_cast<const void*>(&v));
    }
    static void invokeWith(QObject* target, const QMetaMethod& m, Args... A) {
        auto values = std::tuple<std::remove_cvref_t<Args>*...>(&A...);
        std::apply(
            [&](auto*... p) {
                if (!m.invoke(target, Qt::DirectConnection, arg(*p)...))
                    throw std::runtime_error(QStringLiteral("Cannot call %1")
                                                 .arg(QString::fromLatin1(m.name()))
                                                 .toStdString());
            },
            values);
    }

    Function FFunction;
};

using TNotifyEvent = TEvent<QObject*>;
