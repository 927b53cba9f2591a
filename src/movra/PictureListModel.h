#pragma once

#include <QAbstractListModel>
#include <QImage>
#include <QString>

#include <memory>

class PictureShelf;

// A list whose rows show pictures from a shelf that an image provider serves, with one row that
// can be chosen. Each new list starts a new generation, so that a picture asked for by an earlier
// list is told apart when it arrives. Rows are known by an id (0: none).
class PictureListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    ~PictureListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    virtual int count() const = 0;
    // The row of id, -1 when it is not shown.
    virtual int rowOf(int id) const = 0;

    // Chooses id (0: none) and shows the highlight.
    void select(int id);
    int selectedId() const { return m_selectedId; }
    // Tells the rows to show their look again: "active" when chosen, else "inactive" (a row that a
    // swipe began on stays "down" otherwise).
    void showHighlight() { emit highlightShown(); }

    int generation() const { return m_generation; }
    std::shared_ptr<const PictureShelf> shelf() const;

signals:
    void countChanged();
    void highlightShown();

protected:
    // providerId: the image provider that serves the shelf; selectedRole: the role that tells
    // whether a row is the chosen one.
    PictureListModel(const QString& providerId, int selectedRole, QObject* parent);

    // A new list: a new generation, an empty shelf, nothing chosen.
    void startList();
    void nextGeneration() { ++m_generation; }
    void clearSelection() { m_selectedId = 0; }
    bool isSelected(int id) const { return m_selectedId != 0 && id == m_selectedId; }
    // Puts the picture of id on the shelf under this generation; gives the address it shows at.
    QString shelve(int id, const QImage& picture);

private:
    QString m_providerId;
    int m_selectedRole;
    std::shared_ptr<PictureShelf> m_shelf;
    int m_selectedId = 0;
    int m_generation = 0;
};
