// The workstation's program started as a second instance: it asks the running one to come to the
// front and ends with code 0.
#include "platform/ui/SingleInstance.h"

#include "app_test_support.h"

#include <QProcess>
#include <QSignalSpy>

using SecondProgram = AppScratch;

TEST_F(SecondProgram, EndsWithCode0AndTheFirstIsAskedForward) {
    const QString runtime = QString::fromStdString(dir_.string());
    ui::SingleInstance first(runtime);
    ASSERT_EQ(first.Acquire(), ui::SingleInstance::Outcome::First);
    ASSERT_TRUE(first.Listen());
    QSignalSpy forward(&first, &ui::SingleInstance::activationRequested);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(runtime);
    program.start(QStringLiteral(ORVEX_PROGRAM_DIR "/orvex"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The splash shows for two seconds before the instance check.
    EXPECT_TRUE(forward.wait(30000));
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_EQ(forward.count(), 1);
}
