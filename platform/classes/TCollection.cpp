/*
 * Keeps an ordered vector of items in step with each item's pointer back to its collection.
 * Membership changes pass through InsertItem and RemoveItem, whether they start in an item's
 * constructor or destructor, in SetCollection, or in the collection's Add, Delete and Clear. Both
 * end in Notify, which is silent while the update count is above zero.
 */
#include "platform/classes/TCollection.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

TCollectionItem::TCollectionItem(TCollection* Collection) {
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem() {
    if (FCollection) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (Value == FCollection) return;
    // RemoveItem clears FCollection and InsertItem sets it, so the old collection reports its loss
    // before the new one holds the item.
    if (FCollection) FCollection->RemoveItem(this);
    if (Value) Value->InsertItem(this);
}

int TCollectionItem::Index() const {
    if (!FCollection) return -1;
    const auto& items = FCollection->FItems;
    return int(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::Changed() {
    if (FCollection) FCollection->Notify(this);
}

TCollection::TCollection(const QMetaObject& ItemClass, QObject* Parent)
    : QObject(Parent), FItemClass(&ItemClass) {
    const QByteArray signature = QByteArray(ItemClass.className()) + "(TCollection*)";
    if (!ItemClass.inherits(&TCollectionItem::staticMetaObject) ||
        ItemClass.indexOfConstructor(signature.constData()) < 0)
        throw std::runtime_error(
            QStringLiteral("%1 cannot be a collection item: it needs an invokable constructor "
                           "taking its collection")
                .arg(QString::fromLatin1(ItemClass.className()))
                .toStdString());
}

TCollection::~TCollection() {
    // Items go first, while this collection can still take their removal.
    FUpdateCount = 1;
    // Clear takes the count from 1 to 2 and back to 1, never to 0, so nothing is reported during
    // destruction.
    Clear();
}

TCollectionItem* TCollection::Add() {
    TCollection* self = this;
    QObject* made = FItemClass->newInstance(Q_ARG(TCollection*, self));
    auto* item = qobject_cast<TCollectionItem*>(made);
    if (!item) {
        delete made;
        throw std::runtime_error(QStringLiteral("Cannot create a %1")
                                     .arg(QString::fromLatin1(FItemClass->className()))
                                     .toStdString());
    }
    // Usually the constructor has inserted the item already; this covers an item class that did
    // not hand the collection to its base.
    if (item->Collection() != this) item->SetCollection(this);
    return item;
}

void TCollection::Delete(int Index) {
    // The item's destructor takes it out of FItems. A negative index becomes a huge size_t, so
    // at() throws for it too.
    delete FItems.at(size_t(Index));
}

void TCollection::Clear() {
    if (FItems.empty()) return;
    BeginUpdate();
    while (!FItems.empty())
        delete FItems.back();
    EndUpdate();
}

void TCollection::EndUpdate() {
    // With two nested BeginUpdate calls, the first EndUpdate goes from 2 to 1 silently and the
    // second reports. An unmatched call does nothing.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Notify(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::InsertItem(TCollectionItem* Item) {
    Item->FCollection = this;
    Item->setParent(this);
    FItems.push_back(Item);
    Notify(nullptr);
}

void TCollection::RemoveItem(TCollectionItem* Item) {
    std::erase(FItems, Item);
    Item->FCollection = nullptr;
    if (Item->parent() == this) Item->setParent(nullptr);
    Notify(nullptr);
}

void TCollection::Notify(TCollectionItem* Item) {
    if (FUpdateCount > 0) return;
    Update(Item);
    Q_EMIT Changed(Item);
}
