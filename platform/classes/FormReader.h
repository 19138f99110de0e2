#pragma once
// Reading a stored form description (format: FormFormat.md) into components.
//
// Order of reading, which components may rely on:
//  1. The whole text is parsed first; a syntax error fails before anything changes.
//  2. The root gets csLoading, then csReading while its own properties are set.
//  3. Each nested object is created by its registered class name with the root as
//     owner, gets csLoading (BeginLoading), its name (SetName), the object it is nested
//     in (SetParentComponent: the enclosing object, the root for top-level ones), then
//     csReading while its properties are set in stored order and its own nested objects
//     are read. Events are bound to the root's invokable methods by name as they are
//     read.
//  4. Component references (DataSource = DS_TaxItem) are resolved by name among the
//     root's components after everything is read, so they may point forward.
//  5. Loaded() runs on every component in creation order: the root first (it exists
//     before the others), then the nested objects in the order they are stored.
//
// Failure: a malformed or truncated description, an unknown class, property,
// enumeration or set value, component reference or handler, or a property setter that
// refuses a value fails with EReadError naming the line. Components created by the
// failed read are freed (newest first) and the root leaves the loading state; the
// root's own properties set before the fault keep their values. An exception from a
// component's Loaded() (a connection that cannot open) propagates unchanged after the
// same clean-up.

#include "platform/classes/EReadError.h"
#include "platform/classes/TComponent.h"

#include <QByteArray>
#include <QString>

// Reads Text into Root, whose class (or one of its base classes) the description's
// outer object must name. Source names the description in messages (a file name).
void ReadComponent(TComponent* Root, const QString& Text, const QString& Source = {});

// The same for a UTF-8 file or Qt resource (":/forms/FrmMorvane.form"); messages name
// the file. Fails (std::runtime_error) when it cannot be opened, EReadError when it is
// not UTF-8.
void ReadComponentFile(TComponent* Root, const QString& FileName);

// Creates the root from its registered class named in the description, with Owner as
// its owner, and reads the description into it. The caller owns the result when Owner
// is nullptr. On failure nothing is left behind. Meant for root classes whose
// constructor does not read a description of its own.
TComponent* ReadRootComponent(const QString& Text, TComponent* Owner = nullptr,
                              const QString& Source = {});
TComponent* ReadRootComponentFile(const QString& FileName, TComponent* Owner = nullptr);

// Decodes a description's bytes as UTF-8, failing with EReadError on a bad byte.
QString DecodeFormText(const QByteArray& Bytes, const QString& Source = {});
