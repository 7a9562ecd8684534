/*
 * Checks which network interfaces NetInfo counts toward its traffic figure and which link speed it
 * reports. Most cases build a fake /proc and /sys tree with ProcFixture, then step a FakeClock
 * between two update() calls, so each figure follows from the counter difference over a known
 * interval. An interface with a device directory is counted ahead of any route. Only when no
 * interface has one does the interface of an up, non-rejecting default route from /proc/net/route
 * or /proc/net/ipv6_route count. DefaultRoutes is also fed damaged text directly, and one
 * root-only case builds a real veth pair into a network namespace to show that traffic on it does
 * not count.
 */
#include "monitor/DefaultRoutes.h"
#include "monitor/NetInfo.h"

#include "FakeClock.h"
#include "ProcFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <string_view>

#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// One line of /proc/net/route: a default route (destination and mask 0) or another one.
QByteArray route4(const QByteArray &name, bool isDefault = true, const QByteArray &flags = "0003")
{
    // Builds the tab-separated columns in the order of kRouteHeading: Iface, Destination, Gateway,
    // Flags, RefCnt, Use, Metric, Mask, MTU, Window, IRTT. A default route has an all-zero
    // destination and mask, and the other kind has non-zero ones. The default flags 0003 set
    // RTF_UP and RTF_GATEWAY.
    return name + (isDefault ? "\t00000000\t010200C0\t" : "\t000200C0\t00000000\t") + flags + "\t0\t0\t0\t" +
           (isDefault ? "00000000" : "00FFFFFF") + "\t0\t0\t0\n";
}

// One line of /proc/net/ipv6_route, in this order: destination and prefix length, source and
// prefix length, next hop, metric, reference count, use count, flags, and the device name
// right-justified to eight columns. The default route has prefix length 00, and the other has 40
// hex, that is 64.
QByteArray route6(const QByteArray &name, bool isDefault = true, const QByteArray &flags = "00000003")
{
    return (isDefault ? "00000000000000000000000000000000 00 " : "fd000000000000000000000000000000 40 ") +
           QByteArray("00000000000000000000000000000000 00 fe800000000000000000000000000001 00000400 00000001 "
                      "00000000 ") +
           flags + ' ' + name.rightJustified(8) + '\n';
}

// The length is given explicitly, so bytes after an embedded NUL stay in view. The view is valid
// only while the array lives unchanged; the arrays below outlive every parse call.
std::string_view view(const QByteArray &text)
{
    return {text.constData(), std::size_t(text.size())};
}

// Heading of /proc/net/route as the kernel writes it; no name from it may appear among the parsed
// routes.
const QByteArray kRouteHeading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// The name of a program in the usual places of a root's PATH; empty when missing.
QString tool(const QString &name)
{
    // Searches only these directories, so the ip program is found even when the sbin directories
    // are not on the PATH the test runs with.
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                 QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// A network namespace and a veth pair with one end in it and the other here, both
// removed again when the object goes, whatever the test did meanwhile.
class VethIntoNamespace
{
public:
    // Names carry the process id so that parallel runs do not collide. Each step runs only if the
    // one before succeeded, since each needs what the previous one made.
    VethIntoNamespace()
        : m_ip(tool(QStringLiteral("ip"))), m_namespace(QStringLiteral("vsltest-%1").arg(::getpid())),
          m_here(QStringLiteral("vslh%1").arg(::getpid())), m_there(QStringLiteral("vslp%1").arg(::getpid()))
    {
        m_ready = ip({QStringLiteral("netns"), QStringLiteral("add"), m_namespace});
        // The made-flags are kept apart from m_ready so that the destructor removes exactly what
        // exists, even when a later step failed.
        m_namespaceMade = m_ready;
        m_ready = m_ready && ip({QStringLiteral("link"), QStringLiteral("add"), m_here, QStringLiteral("type"),
                                 QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), m_there,
                                 QStringLiteral("netns"), m_namespace});
        m_linkMade = m_ready;
        // Both ends must be up before frames pass; -n runs the second command inside the
        // namespace, where the peer now lives.
        m_ready = m_ready && ip({QStringLiteral("link"), QStringLiteral("set"), m_here, QStringLiteral("up")}) &&
                  ip({QStringLiteral("-n"), m_namespace, QStringLiteral("link"), QStringLiteral("set"), m_there,
                      QStringLiteral("up")});
    }
    ~VethIntoNamespace()
    {
        // The link goes first, while its namespace still exists; deleting one end of a veth pair
        // also removes its peer.
        if (m_linkMade)
            ip({QStringLiteral("link"), QStringLiteral("del"), m_here});
        if (m_namespaceMade)
            ip({QStringLiteral("netns"), QStringLiteral("del"), m_namespace});
    }
    // A copy would run the same deletions a second time from its own destructor.
    VethIntoNamespace(const VethIntoNamespace &) = delete;
    VethIntoNamespace &operator=(const VethIntoNamespace &) = delete;

    bool isReady() const { return m_ready; }
    QByteArray name() const { return m_here.toLatin1(); }

    // Sends frames from this end to the other: plain broadcast Ethernet frames of a local
    // experimental type, which the namespace takes in and drops. Needs no address or route.
    qint64 send(int frames) const
    {
        // The raw packet socket is only used to send; -1 tells the caller no socket could be made,
        // for example without CAP_NET_RAW.
        const int fd = ::socket(AF_PACKET, SOCK_RAW, 0);
        if (fd < 0)
            return -1;
        sockaddr_ll address{};
        address.sll_family = AF_PACKET;
        // If the interface has gone, if_nametoindex gives 0, every sendto fails, and send()
        // returns 0.
        address.sll_ifindex = int(::if_nametoindex(m_here.toLatin1().constData()));
        address.sll_halen = ETH_ALEN;
        std::fill_n(address.sll_addr, ETH_ALEN, 0xff);
        QByteArray frame(1500, '\0');
        // Frame layout: six bytes of broadcast destination, then six source bytes whose first byte
        // 02 sets the locally administered bit, then two bytes of EtherType, then zero payload,
        // 1500 bytes in all.
        frame.replace(0, 6, QByteArray(6, '\xff'));
        frame.replace(6, 6, QByteArray("\x02\x00\x00\x00\x00\x01", 6));
        frame.replace(12, 2, QByteArray("\x88\xb5", 2));
        qint64 sent = 0;
        for (int i = 0; i < frames; ++i) {
            const ssize_t written = ::sendto(fd, frame.constData(), std::size_t(frame.size()), 0,
                                             reinterpret_cast<const sockaddr *>(&address), sizeof address);
            // Failed writes add nothing, so the sum is what the kernel took: 20,000 frames make at
            // most 30,000,000 bytes.
            sent += written > 0 ? written : 0;
        }
        ::close(fd);
        return sent;
    }

    qint64 transmittedBytes() const
    {
        QFile file(QStringLiteral("/sys/class/net/%1/statistics/tx_bytes").arg(m_here));
        // The kernel's transmit counter for this end, or -1 when the file cannot be opened. The
        // test takes its difference around send().
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : -1;
    }

private:
    bool ip(const QStringList &arguments) const
    {
        QProcess process;
        process.start(m_ip, arguments);
        // True only if the program ends within ten seconds, exits normally and returns 0. An empty
        // m_ip makes start() fail, so every step is false and isReady() stays false.
        return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    QString m_ip;
    QString m_namespace;
    QString m_here;
    QString m_there;
    bool m_namespaceMade = false;
    bool m_linkMade = false;
    bool m_ready = false;
};

} // namespace

// Each private slot is one test case; a slot ending in _data supplies the rows of the slot with
// the same name.
class TestNetInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void onlyRealInterfacesCount_data();
    void onlyRealInterfacesCount();
    void interfacesAreReadAgainRarely();
    void defaultRoutesFromDamagedText();
    void vethOnThisMachineDoesNotCount();
};

void TestNetInterfaces::onlyRealInterfacesCount_data()
{
    // links: "name [device] [loopback] [speed in Mbit/s]" under /sys/class/net.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QByteArray>("routes4");
    QTest::addColumn<QByteArray>("routes6");
    // counted is the list of interface names NetInfo reports; detected is the link speed in bit/s.
    QTest::addColumn<QByteArrayList>("counted");
    QTest::addColumn<quint64>("detected");

    // Loopback, a veth, two bridges and a tunnel, none with a device directory. veth1a2b reports
    // 10000 Mbit/s, so counting it would change the speed figure.
    const QStringList containerHost{QStringLiteral("lo loopback"), QStringLiteral("veth1a2b 10000"),
                                    QStringLiteral("docker0"), QStringLiteral("br0"), QStringLiteral("tun0 10")};
    // The device wins over the IPv4 default route on br0 and the IPv6 one on tun0; eth0's 1000
    // Mbit/s gives 1,000,000,000 bit/s.
    QTest::newRow("NIC among virtual interfaces")
        << (containerHost + QStringList{QStringLiteral("eth0 device 1000")}) << (kRouteHeading + route4("br0"))
        << route6("tun0") << QByteArrayList{"eth0"} << quint64(1'000'000'000);
    // Both devices count. Only eth0 gives a speed, 100 Mbit/s, and wlan0's lack of one does not
    // make the figure unknown. A null routes6 writes no ipv6_route file.
    QTest::newRow("two NICs, one without a speed")
        << (containerHost + QStringList{QStringLiteral("eth0 device 100"), QStringLiteral("wlan0 device")})
        << (kRouteHeading + route4("wlan0")) << QByteArray() << QByteArrayList{"eth0", "wlan0"} << quint64(100'000'000);
    // The only counted interface reports -1, so the bandwidth stays unknown even though veth1a2b
    // reports 10000.
    QTest::newRow("NIC of unknown speed: no veth figure")
        << (containerHost + QStringList{QStringLiteral("enp1s0 device")}) << QByteArray() << QByteArray()
        << QByteArrayList{"enp1s0"} << NetInfo::UnknownBandwidth;
    // No interface has a device, so the route decides. veth9's line is no default route and eth0's
    // is; eth0's 10000 Mbit/s gives 10,000,000,000 bit/s.
    QTest::newRow("no device: the IPv4 default route's")
        << QStringList{QStringLiteral("lo loopback"), QStringLiteral("eth0 10000"), QStringLiteral("veth9 10000")}
        << (kRouteHeading + route4("veth9", false) + route4("eth0")) << QByteArray() << QByteArrayList{"eth0"}
        << quint64(10'000'000'000);
    // lo's default route has flags 00200200, with the up bit 1 clear and the reject bit 200 set,
    // so only wg0 counts. wg0 has no speed file.
    QTest::newRow("no device: the IPv6 default route's, not lo's unreachable one")
        << QStringList{QStringLiteral("lo loopback"), QStringLiteral("wg0"), QStringLiteral("veth9 10000")}
        << kRouteHeading << (route6("veth9", false) + route6("wg0") + route6("lo", true, "00200200"))
        << QByteArrayList{"wg0"} << NetInfo::UnknownBandwidth;
    // Flags 0002 lack the up bit 0001, and 0201 carry the reject bit 0200, so neither route counts
    // and nothing is counted.
    QTest::newRow("no device: a default route that is down or rejects")
        << QStringList{QStringLiteral("eth0 10000"), QStringLiteral("eth1 10000")}
        << (kRouteHeading + route4("eth0", true, "0002") + route4("eth1", true, "0201")) << QByteArray()
        << QByteArrayList{} << NetInfo::UnknownBandwidth;
    // A route table with only its heading and no real interface: the list is empty and the value
    // 0.
    QTest::newRow("nothing real, no route")
        << containerHost << kRouteHeading << QByteArray() << QByteArrayList{} << NetInfo::UnknownBandwidth;
}

void TestNetInterfaces::onlyRealInterfacesCount()
{
    QFETCH(QStringList, links);
    QFETCH(QByteArray, routes4);
    QFETCH(QByteArray, routes6);
    QFETCH(QByteArrayList, counted);
    QFETCH(quint64, detected);
    FakeClock clock;
    ProcFixture fixture;
    QList<std::tuple<QByteArray, quint64, quint64>> before;
    QList<std::tuple<QByteArray, quint64, quint64>> after;
    // A link such as "eth0 device 1000": the first word names the folder, "device" adds a device
    // directory, "loopback" picks the flags, and a final number is the speed.
    for (const QString &link : links) {
        const QStringList words = link.split(QLatin1Char(' '));
        const QString folder = QStringLiteral("sys/class/net/") + words.first();
        // 0x9 is IFF_UP plus IFF_LOOPBACK; 0x1003 is IFF_UP, IFF_BROADCAST and IFF_MULTICAST.
        fixture.write(folder + QStringLiteral("/flags"),
                      words.contains(QLatin1String("loopback")) ? "0x9\n" : "0x1003\n");
        if (words.contains(QLatin1String("device")))
            fixture.mkdir(folder + QStringLiteral("/device"));
        bool isNumber = false;
        words.last().toInt(&isNumber);
        // When the last word is no number, as in "lo loopback" or "docker0", the speed file holds
        // -1.
        fixture.write(folder + QStringLiteral("/speed"), isNumber ? words.last().toLatin1() + '\n' : "-1\n");
        before.append({words.first().toLatin1(), 1000, 1000});
        // Every interface moves 100,000 bytes in and out in the second: 10 % each.
        after.append({words.first().toLatin1(), 101'000, 101'000});
    }
    // A null array writes no file, so a row can leave a route table absent; kRouteHeading alone
    // writes a table without routes.
    if (!routes4.isNull())
        fixture.write(QStringLiteral("proc/net/route"), routes4);
    if (!routes6.isNull())
        fixture.write(QStringLiteral("proc/net/ipv6_route"), routes6);
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev(before));

    // Worked figure: each counted interface moves 200,000 bytes, 1,600,000 bits, in the 1000 ms.
    // That is 10 % of the 16,000,000 bit/s set below. Traffic is summed over the counted
    // interfaces, so two read 20.
    NetInfo net(fixture.root());
    net.setAdjustedBandwidth(16'000'000);
    QVERIFY(net.initialise());
    // The first update only records the counters; the second, 1000 ms later, gives the rate.
    net.update();
    clock.advance(1000);
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev(after));
    net.update();
    QCOMPARE(net.countedInterfaces(), counted);
    QCOMPARE(net.detectedBandwidth(), detected);
    QCOMPARE(net.value(), 10 * int(counted.size()));
}

void TestNetInterfaces::interfacesAreReadAgainRarely()
{
    // A container's default route moves from eth0 to eth1: that is taken at the next
    // reading of the links, while a new interface is looked at as soon as it appears.
    FakeClock clock;
    ProcFixture fixture;
    // Neither interface has anything under /sys, so only the default route can pick one.
    fixture.write(QStringLiteral("proc/net/route"), kRouteHeading + route4("eth0"));
    fixture.write(QStringLiteral("proc/net/dev"), ProcFixture::netDev({{"eth0", 0, 0}, {"eth1", 0, 0}}));
    NetInfo net(fixture.root());
    QVERIFY(net.initialise());
    net.update();
    QCOMPARE(net.countedInterfaces(), QByteArrayList{"eth0"});

    fixture.write(QStringLiteral("proc/net/route"), kRouteHeading + route4("eth1"));
    // One millisecond before the refresh the links are not read again, so eth0 stays although the
    // route now names eth1.
    clock.advance(NetInfo::LinkRefreshMs - 1);
    net.update();
    QCOMPARE(net.countedInterfaces(), QByteArrayList{"eth0"});
    // At exactly LinkRefreshMs the links are read again and eth1 takes over.
    clock.advance(1);
    net.update();
    QCOMPARE(net.countedInterfaces(), QByteArrayList{"eth1"});

    // A name new to /proc/net/dev is examined at the very next update, only 250 ms after the
    // refresh. Its device directory puts it ahead of the route, and 2500 Mbit/s gives
    // 2,500,000,000 bit/s.
    fixture.mkdir(QStringLiteral("sys/class/net/enp3s0/device"));
    fixture.write(QStringLiteral("sys/class/net/enp3s0/speed"), "2500\n");
    fixture.write(QStringLiteral("proc/net/dev"),
                  ProcFixture::netDev({{"eth0", 0, 0}, {"eth1", 0, 0}, {"enp3s0", 0, 0}}));
    clock.advance(250);
    net.update();
    QCOMPARE(net.countedInterfaces(), QByteArrayList{"enp3s0"});
    QCOMPARE(net.detectedBandwidth(), quint64(2'500'000'000));
}

void TestNetInterfaces::defaultRoutesFromDamagedText()
{
    // Each damaged line must be dropped without harming the others. eth0's line ends after the
    // destination, the long name exceeds the 15 characters the kernel allows, eth1's flags are zz,
    // eth2's line is cut short, and one line is NUL and 0xff bytes. Only eth3 survives, once
    // despite its two lines.
    QByteArrayList names;
    // Cut lines, a name too long for the kernel, flags that are no number, binary bytes,
    // a route given twice, an IPv6 destination too short.
    const QByteArray ipv4 = kRouteHeading + "eth0\t00000000\n" +
                            "toolongname0123456789\t00000000\t0\t0003\t0\t0\t0\t00000000\n" +
                            "eth1\t00000000\t0\tzz\t0\t0\t0\t00000000\n" + route4("eth2").chopped(20) +
                            QByteArray("\0\xff\n", 3) + route4("eth3") + route4("eth3");
    // The first line has four destination digits where 32 are needed. eth4 is added, but eth3 is
    // already in the list from the IPv4 parse and is not added again, so the order stays eth3,
    // eth4.
    const QByteArray ipv6 =
        "0000 00 00000000000000000000000000000000 00 0 0 0 0 00000003 short\n" + route6("eth4") + route6("eth3");
    DefaultRoutes::parseIpv4(view(ipv4), names);
    DefaultRoutes::parseIpv6(view(ipv6), names);
    QCOMPARE(names, (QByteArrayList{"eth3", "eth4"}));
}

void TestNetInterfaces::vethOnThisMachineDoesNotCount()
{
    // The namespace and the raw socket both need root; the test skips rather than fails where it
    // cannot run.
    if (::geteuid() != 0)
        QSKIP("making a network namespace and a veth pair needs root");
    if (tool(QStringLiteral("ip")).isEmpty())
        QSKIP("the ip program (iproute2) is missing");

    // This machine's own view, before the veth exists.
    NetInfo net;
    // Without a root path NetInfo reads this machine's /proc and /sys. Its counted list and speed
    // are the baseline the veth must leave unchanged.
    QVERIFY(net.initialise());
    net.update();
    const QByteArrayList counted = net.countedInterfaces();
    const quint64 detected = net.detectedBandwidth();

    VethIntoNamespace veth;
    if (!veth.isReady())
        QSKIP("cannot make a network namespace with a veth pair here");
    QFile speed(QStringLiteral("/sys/class/net/%1/speed").arg(QLatin1String(veth.name())));
    QVERIFY(speed.open(QIODevice::ReadOnly));
    // The veth reports 10000 Mbit/s, so counting it could change the detected speed as well as the
    // list.
    QCOMPARE(speed.readAll().trimmed(), QByteArray("10000"));

    QElapsedTimer timer;
    timer.start();
    net.update(); // the new interface is looked at now
    QVERIFY(!net.countedInterfaces().contains(veth.name()));
    QCOMPARE(net.countedInterfaces(), counted);
    QCOMPARE(net.detectedBandwidth(), detected);

    // About 30 MB through the veth; the bandwidth is set so that they alone would read 200 %
    // (100 % in the worst rounding of the probe's milliseconds).
    const qint64 transmittedBefore = veth.transmittedBytes();
    // 20,000 frames of 1500 bytes. More than 10,000,000 bytes must be seen leaving, or the figure
    // below would prove nothing.
    QVERIFY(veth.send(20'000) > 0);
    const qint64 moved = veth.transmittedBytes() - transmittedBefore;
    QVERIFY2(moved > 10'000'000, qPrintable(QString::number(moved)));
    // The extra millisecond keeps the divisor above zero.
    const qint64 elapsedMs = timer.elapsed() + 1;
    // Half the veth's own rate in bit/s. For example, 30,000,000 bytes with elapsedMs 100 give
    // 240,000,000 × 1000 / 200 = 1,200,000,000 bit/s, against which that traffic alone would read
    // 200 %.
    net.setAdjustedBandwidth(quint64(moved) * 8 * 1000 / quint64(2 * elapsedMs));
    net.update();
    // A value under 100 shows the veth traffic went uncounted; on failure the message gives value,
    // bytes and milliseconds.
    QVERIFY2(net.value() < 100,
             qPrintable(QStringLiteral("%1 % after %2 bytes in %3 ms").arg(net.value()).arg(moved).arg(elapsedMs)));
}

QTEST_GUILESS_MAIN(TestNetInterfaces)
#include "TestNetInterfaces.moc"
