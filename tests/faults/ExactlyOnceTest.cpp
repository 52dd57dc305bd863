// Announcements reach the guardians exactly once: a fault after the cloud has
// stored a statement's rows (its reply lost, or the local marking refused)
// must not make a later run send them again.

#include "FaultSupport.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <chrono>
#include <cstddef>
#include <thread>

namespace {

using namespace faults;

constexpr int queued = 1200; // three statements of 500, 500 and 200 rows

class ExactlyOnce : public FaultTest {
protected:
    ExactlyOnce()
    {
        loadSchool(dbs, 3, 1);
        queueAnnouncements(dbs, queued);
    }

    void upload() { janela().enviarComunicadosPendentes(); }

    // Every queued row is in the cloud once, and marked as sent once it is.
    void expectEachRowOnceAndMarked()
    {
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), queued);
        EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(distinct Comunicado) from cadcomunicado"))), queued);
        EXPECT_EQ(sent(), queued);
        EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_em_voo")),
                  QStringList{QStringLiteral("0")});
    }
};

TEST_F(ExactlyOnce, AReplyLostAfterTheCloudStoredAStatementDoesNotSendItAgain)
{
    // The second statement waits in the cloud for a row the test holds;
    // meanwhile the line holds everything, the row is let go, and once the
    // rows are stored the line drops, reply and all.
    HeldRow held(dbs, false);
    dbs.cloudStatement(QStringLiteral("create trigger lento after insert on cadcomunicado for each row"
                                      " begin if new.CodCli = '700' then %1; end if; end")
                           .arg(HeldRow::waitForIt));
    open();
    window->conexaoRemota().connect();

    // What the line saw, for the test to confirm that the fault came where
    // it was meant to, rather than at a deadline.
    struct Seen {
        bool secondStatementWaiting = false;
        bool rowsStoredWhileHeld = false;
        std::size_t downWhenHeld = 0;
        std::size_t downWhenCut = 0;
    } seen;
    std::thread line([this, &seen, &held] {
        seen.secondStatementWaiting = held.waitedFor(bound);
        cloudLine.pause(true);
        seen.downWhenHeld = cloudLine.traffic().down;
        held.release();
        db::Connection watcher;
        watcher.settings() = dbs.cloudSettings();
        const auto stored = [&] {
            return watcher.query(QStringLiteral("select count(*) from cadcomunicado"))
                .value(0, 0)
                ->toByteArray()
                .toLongLong();
        };
        const auto deadline = Clock::now() + bound;
        while (Clock::now() < deadline && stored() < 1000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        seen.rowsStoredWhileHeld = stored() == 1000;
        seen.downWhenCut = cloudLine.traffic().down;
        // The cloud stays away for the rest of the run.
        cloudLine.refuseNew(true);
        cloudLine.cutAfter(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cloudLine.pause(false);
        cloudLine.cutAfter(std::nullopt);
    });
    upload();
    line.join();
    cloudLine.refuseNew(false);

    // The fault came as meant: the line held the second statement's reply
    // from while the cloud waited in it, the cloud stored both statements'
    // rows meanwhile, and nothing of the reply came down before the cut.
    ASSERT_TRUE(seen.secondStatementWaiting) << "the cloud never waited in the second statement";
    ASSERT_TRUE(seen.rowsStoredWhileHeld) << "the cloud did not store the second statement while the line held it";
    EXPECT_EQ(seen.downWhenCut, seen.downWhenHeld);

    // The run ended with the line's error: the first statement's rows are
    // marked as sent, the second's are in the cloud but not marked, and the
    // cloud holds each row at most once.
    ASSERT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_EQ(sent(), 500);
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), 1000);
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) - count(distinct Comunicado) from cadcomunicado"))),
              0);
    EXPECT_EQ(sentButNotInTheCloud(), 0);

    const std::size_t connectionsBefore = cloudLine.connectionsAccepted();
    upload();
    // The cut session was gone: the cloud was reached on a new one.
    EXPECT_GT(cloudLine.connectionsAccepted(), connectionsBefore);
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndMarked();
}

TEST_F(ExactlyOnce, AMarkingRefusedAfterTheCloudStoredAStatementIsMadeGoodWithoutASecondCopy)
{
    dbs.localStatement(QStringLiteral(
        "create trigger recusa before update on cadcomunicado for each row"
        " begin if new.CodCli = 700 and new.Enviado = 'S' then signal sqlstate '45000' set message_text = 'travado'; end if; end"));
    open();
    upload();
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("error|peraluz|travado.")});
    EXPECT_EQ(sent(), 500);
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_em_voo")), QStringList{QStringLiteral("1")});

    dbs.localStatement(QStringLiteral("drop trigger recusa"));
    upload();
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    expectEachRowOnceAndMarked();
}

TEST_F(ExactlyOnce, AnEqualRowSentBeforeIsNotTakenForOneInFlight)
{
    // The same announcement twice for one guardian, queued in the same
    // second: one copy went up in an earlier run; the other is in the second
    // statement, which the line cuts before the cloud has it.
    dbs.local(QStringLiteral(
        "update cadcomunicado set Comunicado = 'Aviso repetido', CodCli = 1, IMEI = '35000001' where CodCli in (1, 600);"
        "update cadcomunicado set Enviado = 'S' where codcomunicado = 1"));
    dbs.cloud(QStringLiteral(
                  "insert into cadcomunicado (Comunicado, dtComunicado, HrComunicado, Ativo, CodCli, cnpj, IMEI,"
                  " envioImediato) values ('Aviso repetido', curdate(), '14:05:09', 'S', '1', '%1', '35000001', 'S')")
                  .arg(schoolCnpj));
    open();
    window->conexaoRemota().connect();
    stop(cloudLine, 100'000); // in the second statement, and the cloud stays away
    upload();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_TRUE(anError(dialogs.shown, 0));
    EXPECT_EQ(dbs.localRows(QStringLiteral("select count(*) from peraluz_em_voo")), QStringList{QStringLiteral("1")});

    restart(cloudLine);
    upload();
    EXPECT_EQ(dialogs.shown.size(), 1) << dialogs.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(dbs.cloudRows(
                  QStringLiteral("select count(*) from cadcomunicado where Comunicado = 'Aviso repetido'"))),
              2);
    EXPECT_EQ(count(dbs.cloudRows(QStringLiteral("select count(*) from cadcomunicado"))), queued);
    EXPECT_EQ(sent(), queued);
}

} // namespace
