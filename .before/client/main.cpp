/*
 * Builds the application object, then starts it up and runs its event loop inside LastResort, so
 * an exception from either ends in a report and -1.
 */
#include "app/LastResort.h"
#include "app/MainApplication.h"

int main(int argc, char *argv[])
{
    MainApplication app(argc, argv);
    return LastResort::run([&app] {
        app.startUp();
        return app.exec();
    });
}
