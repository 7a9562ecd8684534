/*
 * Checks that CgroupUseTracker::forThisService takes over the process's own cgroup only when that
 * cgroup carries the trusted.delegate attribute. The test plays a service unit: it makes a child
 * cgroup below its own, marks it delegated or not, and moves itself into it. It then asks for a
 * tracker and checks what changed in the folders. A scope guard moves the process back and removes
 * what was made. Without root or cgroup v2 the test is skipped.
 */
#include "platform/CgroupUse.h"
#include "platform/CgroupUseTracker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Writing "0" to cgroup.procs moves the writing process itself; true only if the open, the
// one-byte write and the flush all succeed, the flush being where a refusal by the kernel
// surfaces.
bool moveSelfTo(const QString &folder)
{
    QFile procs(folder + QStringLiteral("/cgroup.procs"));
    return procs.open(QIODevice::WriteOnly) && procs.write("0") == 1 && procs.flush();
}

} // namespace

class TestCgroupUseTracker : public QObject
{
    Q_OBJECT

private slots:
    void takesTheServiceCgroupOnlyWhenDelegated_data();
    void takesTheServiceCgroupOnlyWhenDelegated();
};

void TestCgroupUseTracker::takesTheServiceCgroupOnlyWhenDelegated_data()
{
    QTest::addColumn<bool>("delegated");
    QTest::newRow("delegated") << true;
    QTest::newRow("not delegated") << false;
}

void TestCgroupUseTracker::takesTheServiceCgroupOnlyWhenDelegated()
{
    QFETCH(bool, delegated);
    if (::geteuid() != 0)
        QSKIP("making a cgroup needs root");
    const QString original = CgroupUseTracker::ownCgroupFolder();
    if (original.isEmpty())
        QSKIP("no cgroup v2 here");
    // Stands for the cgroup systemd gives the service; this process plays the service.
    const QString unit = original + QStringLiteral("/vsl-unit-%1").arg(::getpid());
    // mkdir inside a cgroup folder makes a child cgroup; the pid in its name keeps runs apart.
    if (::mkdir(QFile::encodeName(unit).constData(), 0755) != 0)
        QSKIP(qPrintable(QStringLiteral("cannot make a cgroup below %1").arg(original)));
    // The order matters: a cgroup that still holds a process or a child cannot be removed, so the
    // process leaves first and "service" goes before the unit.
    const auto removeUnit = qScopeGuard([&] {
        moveSelfTo(original);
        ::rmdir(QFile::encodeName(unit + QStringLiteral("/service")).constData());
        ::rmdir(QFile::encodeName(unit).constData());
    });
    // Setting a trusted.* attribute needs root and may be refused by the kernel.
    if (delegated && ::setxattr(QFile::encodeName(unit).constData(), "trusted.delegate", "1", 1, 0) != 0)
        QSKIP("this kernel keeps no trusted attributes on cgroups");
    if (!moveSelfTo(unit))
        QSKIP("cannot move into a cgroup of its own here");

    QString why;
    // On failure forThisService returns null and leaves its reason in why.
    std::unique_ptr<CgroupUseTracker> tracker = CgroupUseTracker::forThisService(&why);
    if (!delegated) {
        QVERIFY(!tracker);
        QVERIFY2(why.contains(QStringLiteral("not delegated")), qPrintable(why));
        // Nothing of a cgroup that is not the service's own to divide was changed.
        QCOMPARE(CgroupUseTracker::ownCgroupFolder(), unit);
        QVERIFY(!QFileInfo::exists(unit + QStringLiteral("/service")));
        return;
    }
    QVERIFY2(tracker, qPrintable(why));
    QCOMPARE(tracker->base(), unit);
    // The service keeps to a leaf of its own, beside its programs' groups.
    QCOMPARE(CgroupUseTracker::ownCgroupFolder(), unit + QStringLiteral("/service"));
    {
        // The use's group must sit directly in the unit folder, beside "service"; it is destroyed
        // at the end of this block.
        const std::unique_ptr<UseProcesses> use = tracker->beginUse();
        const auto *group = dynamic_cast<const CgroupUse *>(use.get());
        QVERIFY(group);
        QCOMPARE(QFileInfo(group->folder()).dir().path(), unit);
        QVERIFY(QFileInfo(group->folder()).isDir());
    }
    // An empty use's group goes with its use.
    QVERIFY(QDir(unit).entryList({QStringLiteral("use-*")}, QDir::Dirs).isEmpty());
}

QTEST_GUILESS_MAIN(TestCgroupUseTracker)
#include "TestCgroupUseTracker.moc"
