#pragma once
// Writing components as a stored form description (format: FormFormat.md), which
// ReadComponent reads back into the same form.
//
// What is written, for the root and every component it owns:
//  - the published properties (Q_PROPERTY, stored, writable) whose value differs from
//    a fresh instance of the component's class, made through the class registry with
//    no owner. The root's class need not be registered (a form class that reads its
//    own description when constructed must not be: its fresh instance would not be
//    fresh): the root is compared with its nearest registered class, and the
//    properties that class lacks are always written. Sub-objects (Font) are written
//    property by property as Font.Name; collections whole when they differ;
//    references by component name. A property the component's IsPropertyStored
//    refuses is left out.
//  - events bound by method name, and the extra stored properties of DefineProperties
//    whose hasData is true.
//  - nested objects in the order GetChildren gives them: top-level ones are the root's
//    children, each other component under its parent component. A component whose
//    parent lies outside the root is not reached and not written.
//
// Fails (std::runtime_error) when a component to write has a class that is not
// registered: it could not be read back.

#include "platform/classes/TComponent.h"

#include <QString>

QString WriteComponent(TComponent* Root);

// Writes the description as UTF-8; fails (std::runtime_error) when the file cannot be
// written.
void WriteComponentFile(TComponent* Root, const QString& FileName);
