#pragma once

#include "platform/result.h"
#include "selection/savedview.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace zks {

class FieldCatalogue;
class SuiteLibs;

/// The named views of a suite root, in "\etc\zks_11004_views.ini", so that every workstation of the
/// root lists the same views. The file is a settings file like the others (the code page, the lock,
/// the whole-file replace): every change is one rewrite under the lock, so a reader sees a view whole
/// or not at all, and two workstations saving at once both keep their view. Texts are stored with
/// the characters that the file's syntax or the code page cannot carry written as %XX. Unlike the
/// other settings files the views file has no size limit: it is read and written whatever it holds.
/// A file that cannot be read is a failure of every call but names(), never a root without views.
class ViewStore final
{
public:
    ViewStore(const SuiteLibs& libs, QString file);

    /// The views file of a suite root (a local path).
    static QString fileOf(const QString& rootPath);

    /// The names of the saved views, in the order they were first saved; none when the file cannot be read.
    QStringList names() const;
    /// The names, or why the views file cannot be read: not a regular file (a FIFO, a folder), unreadable, or a
    /// file that holds no views section. A missing file holds no views.
    Result<QStringList> readNames() const;
    /// The named view, its filters' values typed by the catalogue's fields as they are read: a value of a numeric
    /// or coded field is a number (parsed, and written in statements only as the number it is), a value of a text
    /// field its stored text and bytes. A value its field cannot hold ("40) or (1=1" for a number) is left out
    /// with a log line naming the view and the field; a filter left without a value refuses the view, which would
    /// otherwise count more than it says. A failure too when no view has the name.
    Result<SavedView> find(const QString& name, const FieldCatalogue& catalogue) const;
    /// Saves the view under its name, replacing a view of that name.
    Result<void> save(const SavedView& view);
    Result<void> rename(const QString& from, const QString& to);
    Result<void> remove(const QString& name);

    /// The state a process number left at its last close, read as find() reads a view.
    Result<SavedView> last(qint32 processNo, const FieldCatalogue& catalogue) const;
    /// Whether a process number left its state.
    bool hasLast(qint32 processNo) const;
    Result<void> saveLast(qint32 processNo, const SavedView& view);

private:
    const SuiteLibs& m_libs;
    QString m_file;
};

/// A text with the characters that a settings value cannot carry through the code page, or that the
/// views' lists use as separators, written as %XX; decodeViewText() gives it back.
QString encodeViewText(const QString& text, const SuiteLibs& libs);
QString decodeViewText(const QString& stored);

} // namespace zks
