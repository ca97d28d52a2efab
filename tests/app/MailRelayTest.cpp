// The start window's mail through the web mail relay, against a fake relay inside the test.
#include "app/FrmMain.h"
#include "common/LocalHttpServer.h"
#include "common/TestSupport.h"
#include "general/GeneralWeb.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace bd;
using test::FakeRelay;
using test::HttpResponse;

TEST(MailRelay, TheRelayReceivesTheSixFieldsExactly) {
    test::TempHome home(false);
    FakeRelay relay;
    FrmMain start;
    const QString body = "<b>Amount</b> & Co = 100 %\r\nÑandú – “quoted” 'single'";
    QString error;
    ASSERT_TRUE(start.vEnviarMail("alerts@example.com", "a@example.com;b+c@example.com",
                                  "Alerta: ñ & =", body, "", ".", &error))
        << error.toStdString();
    ASSERT_EQ(relay.mails.size(), 1);
    const QHash<QString, QString> want = {
        {"txtDe", "alerts@example.com"}, {"txtPara", "a@example.com;b+c@example.com"},
        {"txtAsunto", "Alerta: ñ & ="},  {"txtTexto", body},
        {"txtNombreArchivo", ""},        {"txtDatosArchivo", "."}};
    EXPECT_EQ(relay.mails[0], want);
    EXPECT_EQ(relay.requests[0].target, "/desktop/Send.html");
}

TEST(MailRelay, ARelayThatNeverAnswersGivesFalseAfterTheLimit) {
    test::TempHome home(false);
    FakeRelay relay;
    relay.answer = [](const QHash<QString, QString>&) { return HttpResponse{200, "text/plain", "", true}; };
    FrmMain start;
    QElapsedTimer t;
    t.start();
    QString error;
    EXPECT_FALSE(start.vEnviarMail("a", "b", "c", "d", "", ".", &error));
    EXPECT_GE(t.elapsed(), General::kRelayTimeoutSeconds * 1000);
    EXPECT_LT(t.elapsed(), General::kRelayTimeoutSeconds * 1000 + 5000);
    EXPECT_EQ(error, "The mail relay failed: no answer within 30 seconds.");
    EXPECT_EQ(relay.mails.size(), 1);
}
