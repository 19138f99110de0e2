#pragma once
// An ordered list of items of one class, held by a property of a component (a grid's
// columns). The stored form description writes it as `Columns = < item ... end ... >`:
// the reader empties the collection, then adds one item per block and sets its
// properties by name; the writer stores each item's properties that differ from a
// fresh item.
//
// Ownership: the collection owns its items (freeing an item removes it from its
// collection). The item class is fixed at construction and must have a Q_INVOKABLE
// constructor taking (TCollection* Collection), which inserts the item.
//
// Change notification: Update(Item) runs, and Changed(Item) is emitted, after an item
// is added or removed (Item = nullptr: the whole list changed) and when an item reports
// a change of its own (TCollectionItem::Changed). Between BeginUpdate and the matching
// EndUpdate nothing is reported; EndUpdate then reports one whole-list change.

#include <QMetaObject>
#include <QObject>

#include <vector>

class TCollection;

class TCollectionItem : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TCollectionItem(TCollection* Collection = nullptr);
    ~TCollectionItem() override;

    TCollection* Collection() const { return FCollection; }
    // Moves the item into another collection (nullptr: into none).
    void SetCollection(TCollection* Value);
    // Position in the collection; -1 when it belongs to none.
    int Index() const;

protected:
    // Tells the collection that this item's state changed.
    void Changed();

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
};

class TCollection : public QObject {
    Q_OBJECT
public:
    // Fails (std::runtime_error) when ItemClass is no TCollectionItem with an invokable
    // (TCollection*) constructor.
    explicit TCollection(const QMetaObject& ItemClass, QObject* Parent = nullptr);
    ~TCollection() override;

    const QMetaObject& ItemClass() const { return *FItemClass; }
    int Count() const { return int(FItems.size()); }
    TCollectionItem* Items(int Index) const { return FItems.at(size_t(Index)); }
    // Creates a new item of the item class at the end and returns it.
    TCollectionItem* Add();
    void Delete(int Index);
    void Clear();

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    bool Updating() const { return FUpdateCount > 0; }

Q_SIGNALS:
    void Changed(TCollectionItem* Item);

protected:
    // Hook for the holder of the collection; Item is nullptr for a whole-list change.
    virtual void Update(TCollectionItem* Item);

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* Item);
    void RemoveItem(TCollectionItem* Item);
    void Notify(TCollectionItem* Item);

    const QMetaObject* FItemClass;
    std::vector<TCollectionItem*> FItems;
    int FUpdateCount = 0;
};
