// The report tables on the three-node Galera cluster of scripts/cluster, as workstations use
// it: each workstation connects to a node of its own. What Galera changes and the program
// meets here: new rows get ids with gaps (each node hands out its own share), a read waits
// for the writes other nodes committed before it only with wsrep_sync_wait (set by
// scripts/cluster, as the README asks), FLUSH TABLES and the LOCK TABLES of a dump act on one
// node, and a node may go away in the middle of a run.

#include "app/batchOptions.h"
#include "db/kcDatabase.h"
#include "report/schema.h"
#include "report/tables.h"
#include "design/kcItem.h"
#include "tests/app/appTest.h"
#include "tests/design/designFixture.h"
#include "tests/support/command.h"
#include "tests/support/demo.h"
#include "tests/support/harness.h"
#include "tools/backupCommand.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using testing_support::CommandOutput;
using testing_support::FileBytes;
using testing_support::ShellQuoted;
using testing_support::TestDatabase;

// The SQL ports of nodes 1, 2 and 3; empty with the reason in `skip` when there is no
// cluster.
std::vector<unsigned> NodePorts(std::string* skip)
{
    if (const char* why = std::getenv("VEXA_CLUSTER_SKIP"); why && *why) {
        *skip = why;
        return {};
    }
    const char* ports = std::getenv("VEXA_CLUSTER_PORTS");
    if (!ports || !*ports) {
        *skip =
            "VEXA_CLUSTER_PORTS is not set: run the tests with scripts/test, which starts the "
            "cluster";
        return {};
    }
    std::vector<unsigned> out;
    std::istringstream in(ports);
    for (unsigned p; in >> p;)
        out.push_back(p);
    if (out.size() != 3)
        *skip = std::string("VEXA_CLUSTER_PORTS needs three ports, not \"") + ports + "\"";
    return out;
}

std::string ClusterScript()
{
    return ShellQuoted(std::string(VEXA_SOURCE_DIR) + "/scripts/cluster");
}

// scripts/cluster start|stop for one node; the cluster's folder and ports come from the
// environment scripts/test exported.
int Cluster(const std::string& action, int node)
{
    int status = -1;
    const std::string out = CommandOutput(ClusterScript() + " " + action + " " +
                                              std::to_string(node) + " 2>&1",
                                          &status);
    if (status != 0)
        ADD_FAILURE() << "scripts/cluster " << action << " " << node << ":\n" << out;
    return status;
}

struct Outcome {
    int status = -1;
    std::string output;  // stdout and stderr
};

// vexa-reports --batch with these arguments, with no display, as a user runs it.
Outcome Batch(const std::vector<std::string>& args)
{
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " +
                          ShellQuoted(testing_support::ProgramPath()) + " --batch";
    for (const std::string& a : args)
        command += " " + ShellQuoted(a);
    Outcome outcome;
    outcome.output = CommandOutput(command + " 2>&1", &outcome.status);
    return outcome;
}

// One database on the cluster, made through node 1 with the report tables, dropped when the
// object goes; Node(n) is a workstation's connection to node n.
class ClusterDatabase {
public:
    explicit ClusterDatabase(const std::vector<unsigned>& ports) : m_ports(ports)
    {
        static std::atomic<int> counter{0};
        m_name = "vexa_c" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        auto admin = Connect(1, "");
        admin->Execute("DROP DATABASE IF EXISTS " + m_name);
        if (!admin->Execute("CREATE DATABASE " + m_name + " CHARACTER SET utf8mb4"))
            ADD_FAILURE() << "CREATE DATABASE on node 1: " << admin->GetError();
        wxString error;
        if (!CreateReportTables(*Connect(1, m_name), &error))
            ADD_FAILURE() << "creating the report tables on node 1: " << error;
    }
    ~ClusterDatabase()
    {
        for (int node = 1; node <= 3; ++node) {
            auto admin = Connect(node, "");
            if (admin->IsConnected() && admin->Execute("DROP DATABASE IF EXISTS " + m_name))
                return;
        }
    }
    std::unique_ptr<kcDatabase> Node(int node) const { return Connect(node, m_name); }
    unsigned Port(int node) const { return m_ports.at(node - 1); }
    const std::string& name() const { return m_name; }
    app_test::ProfileText Profile(const std::string& title, int node) const
    {
        return {title, "127.0.0.1", std::to_string(Port(node)), m_name, "vexa", "vexa"};
    }

private:
    std::unique_ptr<kcDatabase> Connect(int node, const std::string& database) const
    {
        auto db = std::make_unique<kcDatabase>("127.0.0.1", database, "vexa", "vexa", Port(node));
        if (!db->IsConnected())
            ADD_FAILURE() << "cannot reach node " << node << ": " << db->GetError();
        return db;
    }

    std::vector<unsigned> m_ports;
    std::string m_name;
};

class GaleraCluster : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string skip;
        m_ports = NodePorts(&skip);
        if (!skip.empty())
            GTEST_SKIP() << "no Galera cluster: " << skip;
        cluster = std::make_unique<ClusterDatabase>(m_ports);
        m_dir = testing_support::TestDir("cluster");
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    std::vector<unsigned> m_ports;
    std::unique_ptr<ClusterDatabase> cluster;
    std::string m_dir;
};

// Restarts a stopped node however the test ends, so the next test has all three.
class NodeDown {
public:
    explicit NodeDown(int node) : m_node(node) {}
    ~NodeDown() { Cluster("start", m_node); }

private:
    int m_node;
};

}  // namespace

TEST_F(GaleraCluster, TwoWorkstationsOnTwoNodesEditTheSameReport)
{
    auto first = cluster->Node(1);
    auto second = cluster->Node(2);
    const unsigned report = first->NewRow(tables::kReports);
    ASSERT_GT(report, 0u);
    ASSERT_TRUE(first->SetField(tables::kReports, "name", report, "'Invoices'"));

    auto* frame = new wxFrame(nullptr, wxID_ANY, "cluster test", wxPoint(0, 0), wxSize(600, 200));
    auto* panel = new wxPanel(frame);
    frame->Show();
    // The same field of the same report in the designer of each workstation.
    auto* here = new kcItem(panel, 1, tables::kReports, "name", first.get(), report);
    auto* there = new kcItem(panel, 2, tables::kReports, "name", second.get(), report);
    testing_support::PumpEvents(20);
    ASSERT_EQ(there->GetValue(), "Invoices");

    there->ChangeValue("Credit notes");
    there->Save();
    ASSERT_EQ(second->GetString(tables::kReports, "name", report), "Credit notes");

    // The first workstation's next key meets the other node's write: that write wins, the
    // key is dropped, and the field shows what the cluster holds.
    here->AppendText("X");
    here->Save();
    EXPECT_EQ(here->GetValue(), "Credit notes");
    here->AppendText("!");
    here->Save();
    EXPECT_EQ(cluster->Node(3)->GetString(tables::kReports, "name", report), "Credit notes!");

    // And the other way round.
    there->AppendText("?");
    there->Save();
    EXPECT_EQ(there->GetValue(), "Credit notes!");
    EXPECT_EQ(first->GetString(tables::kReports, "name", report), "Credit notes!");
    frame->Destroy();
    testing_support::PumpEvents(20);
}

TEST_F(GaleraCluster, NewRowsOnDifferentNodesNeverShareAnId)
{
    // Each node hands out every third id: rows made at the same time on different nodes do
    // not collide, and the program never expects the next id to be the last plus one.
    std::vector<std::unique_ptr<kcDatabase>> nodes;
    for (int n = 1; n <= 3; ++n)
        nodes.push_back(cluster->Node(n));
    EXPECT_EQ(nodes[0]->QueryValue("select @@auto_increment_increment"), "3");
    std::set<unsigned> ids;
    for (int round = 0; round < 3; ++round)
        for (auto& db : nodes) {
            const unsigned id = db->NewRow(tables::kReports);
            ASSERT_GT(id, 0u) << db->GetError();
            db->NewRowWithId(tables::kReportLayouts, id);
            ASSERT_TRUE(
                db->SetField(tables::kReports, "name", id, wxString::Format("'r%u'", id)));
            EXPECT_TRUE(ids.insert(id).second) << "id " << id << " given twice";
        }
    auto check = cluster->Node(3);
    EXPECT_EQ(check->QueryValue("select count(*) from reports r join reportLayouts l using (ID) "
                                "where r.name=concat('r', r.ID) and l.created is not null"),
              "9");
}

TEST_F(GaleraCluster, BatchRunOnTheThirdNodeGivesTheBytesOfASingleServer)
{
    ASSERT_TRUE(testing_support::LoadDemo(*cluster->Node(1)));
    TestDatabase single;
    ASSERT_TRUE(testing_support::LoadDemo(single.db()));
    testing_support::ResetSettings(app_test::ProfilesFile(
        {app_test::TestProfile("Single", single.name()), cluster->Profile("Node 3", 3)}));

    struct Case {
        std::vector<std::string> args;
        std::string file;
    };
    const std::vector<Case> cases = {
        {{"--save", "Balances, 15 per page"}, "balances.txt"},
        {{"--save", "Orders of one customer", "--param", "customer=8"}, "orders.txt"},
        {{"--save", "Orders of one customer", "--param", "customer=8"}, "orders.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string bytes[2];
        const char* profiles[2] = {"Single", "Node 3"};
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = {"--profile", profiles[i]};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const std::string out = Path(std::to_string(i) + "-" + c.file);
            args.insert(args.end(), {"--output", out});
            const Outcome run = Batch(args);
            ASSERT_EQ(run.status, kBatchOk) << profiles[i] << ": " << run.output;
            bytes[i] = FileBytes(out);
        }
        ASSERT_FALSE(bytes[0].empty());
        EXPECT_EQ(bytes[1].size(), bytes[0].size());
        EXPECT_TRUE(bytes[1] == bytes[0]) << "the cluster's file differs";
    }
}

TEST_F(GaleraCluster, ANodeStoppedDuringARunFailsItAndTheNextRunOnALiveNodeSucceeds)
{
    ASSERT_TRUE(testing_support::LoadDemo(*cluster->Node(1)));
    // The report's query waits four seconds on the server, long enough to stop the node
    // under it; its rows stay the same.
    auto node1 = cluster->Node(1);
    ASSERT_TRUE(node1->Execute(
        "update reportQueries set query=replace(query, 'from customers', "
        "'from customers join (select sleep(4) as pause) p') where reportId=(select ID from "
        "reports where name='Balances, 15 per page') and query like '%from customers%'"));
    testing_support::ResetSettings(
        app_test::ProfilesFile({cluster->Profile("Node 1", 1), cluster->Profile("Node 3", 3)}));

    const std::string broken = Path("broken.txt");
    Outcome during;
    std::thread run([&] {
        during = Batch(
            {"--profile", "Node 3", "--save", "Balances, 15 per page", "--output", broken});
    });
    // Stop node 3 once the run's query is waiting on it.
    auto watch = cluster->Node(3);
    bool waiting = false;
    for (int i = 0; i < 100 && !waiting; ++i) {
        waiting = watch->QueryValue(
                      "select count(*) from information_schema.processlist where "
                      "info like '%sleep(4)%' and id<>connection_id()") != "0";
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    watch.reset();
    EXPECT_TRUE(waiting) << "the run's query never reached node 3";
    {
        NodeDown down(3);
        Cluster("stop", 3);
        run.join();
        EXPECT_EQ(during.status, kBatchFailed) << during.output;
        // The client library's own words for a connection the server dropped.
        EXPECT_TRUE(during.output.find("Lost connection") != std::string::npos ||
                    during.output.find("gone away") != std::string::npos)
            << during.output;

        // The same report on a live node, while node 3 is still down.
        const Outcome after = Batch({"--profile", "Node 1", "--save", "Balances, 15 per page",
                                     "--output", Path("after.txt")});
        ASSERT_EQ(after.status, kBatchOk) << after.output;
        const std::string text = FileBytes(Path("after.txt"));
        EXPECT_NE(text.find("Sami O'Brien\t (\tDresden\t)  \t2968.44\r\n"), std::string::npos)
            << text;
    }
    // Back in the cluster, node 3 holds what was written while it was away.
    auto back = cluster->Node(3);
    EXPECT_NE(back->QueryValue(
                  "select count(*) from reportQueries where query like '%sleep(4)%'"),
              "0");
}

TEST_F(GaleraCluster, BackupOnOneNodeRestoresOnAnotherAndReachesTheThird)
{
    ASSERT_TRUE(testing_support::LoadDemo(*cluster->Node(1)));
    auto login = [this](int node) {
        return BackupLogin{"127.0.0.1", wxString::Format("%u", cluster->Port(node)),
                           wxString::FromUTF8(cluster->name()), "vexa", "vexa"};
    };
    const wxString sums = "checksum table reports, reportQueries, reportQueryLayouts, customers";
    auto checksums = [&](kcDatabase& db) {
        std::string all;
        kcResult rows = db.RunQuery(sums);
        while (rows.Next())
            all += std::string(rows.Field(1).utf8_str()) + " ";
        return all;
    };
    auto node1 = cluster->Node(1);
    const std::string before = checksums(*node1);

    // As the backup page does: FLUSH TABLES (which the cluster runs on every node), then the
    // tools, whose dump locks the tables of one node only.
    node1->FlushTables();
    EXPECT_FALSE(node1->HasError()) << node1->GetError();
    const std::string file = Path("cluster.bck");
    const backup::Outcome saved = backup::Backup(backup::FindOnPath("mysqldump"), login(1), file,
                                                 false);
    ASSERT_TRUE(saved.ok) << saved.commandText;

    auto node2 = cluster->Node(2);
    ASSERT_TRUE(node2->Execute("delete from reportQueries"));
    ASSERT_TRUE(node2->Execute("update customers set balance=0"));
    ASSERT_NE(checksums(*cluster->Node(3)), before);
    const backup::Outcome loaded = backup::Restore(backup::FindOnPath("mysql"), login(2), file);
    ASSERT_TRUE(loaded.ok) << loaded.commandText;
    node2->FlushTables();
    EXPECT_EQ(checksums(*cluster->Node(3)), before);
}
