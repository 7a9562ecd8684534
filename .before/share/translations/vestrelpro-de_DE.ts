<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>LastResort</name>
    <message>
        <source>We are sorry, but an error has occurred</source>
        <translation>Leider ist ein Fehler aufgetreten</translation>
    </message>
    <message>
        <source>Error Type: </source>
        <translation>Fehlerart: </translation>
    </message>
    <message>
        <source>If you need help, please contact us at: </source>
        <translation>Wenn Sie Hilfe brauchen, schreiben Sie uns: </translation>
    </message>
    <message>
        <source>Error Type: unknown</source>
        <translation>Fehlerart: unbekannt</translation>
    </message>
    <message>
        <source>Please contact us at: </source>
        <translation>Bitte schreiben Sie uns: </translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Create job</source>
        <translation>Auftrag anlegen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Starten</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Overview</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>Nicht verbunden</translation>
    </message>
    <message>
        <source>Tool bar</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Server Control</source>
        <translation>Serversteuerung</translation>
    </message>
    <message>
        <source>IPC Connection Type</source>
        <translation>Verbindungsart</translation>
    </message>
    <message>
        <source>Local Named Pipes</source>
        <translation>Lokaler Socket</translation>
    </message>
    <message>
        <source>Requires admin rights</source>
        <translation>Erfordert Administratorrechte</translation>
    </message>
    <message>
        <source>Remote Access (TCP/IP)</source>
        <translation>Fernzugriff (TCP/IP)</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Rechner</translation>
    </message>
    <message>
        <source>Clear entries</source>
        <translation>Einträge löschen</translation>
    </message>
    <message>
        <source>Connect to Server</source>
        <translation>Mit dem Server verbinden</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>You can choose between TCP/IP and Local Named Pipes protocol for communication with the server. TCP/IP enables remote access. Make sure the server application can communicate through firewall and/or router.</source>
        <translation>Sie können mit dem Server über TCP/IP oder über den lokalen Socket sprechen. TCP/IP erlaubt den Fernzugriff. Achten Sie darauf, dass Firewall und Router die Verbindung zum Server zulassen.</translation>
    </message>
    <message>
        <source>Auto connect on startup</source>
        <translation>Beim Start automatisch verbinden</translation>
    </message>
    <message>
        <source>Event Log</source>
        <translation>Ereignisprotokoll</translation>
    </message>
    <message>
        <source>Clear log display</source>
        <translation>Protokollanzeige leeren</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>System Activity</source>
        <translation>Systemaktivität</translation>
    </message>
    <message>
        <source>Processor(s)</source>
        <translation>Prozessor(en)</translation>
    </message>
    <message>
        <source>Memory</source>
        <translation>Speicher</translation>
    </message>
    <message>
        <source>Disk</source>
        <translation>Festplatte</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>Netzwerk</translation>
    </message>
    <message>
        <source>Running Processes</source>
        <translation>Laufende Prozesse</translation>
    </message>
    <message>
        <source>Refresh Now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message>
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Client Settings</source>
        <translation>Client-Einstellungen</translation>
    </message>
    <message>
        <source>Hint</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Administrator rights are required to access service.</source>
        <translation>Für den Zugriff auf den Dienst sind Administratorrechte nötig.</translation>
    </message>
    <message>
        <source>Connected to</source>
        <translation>Verbunden mit</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Server is already used by: </source>
        <translation>Der Server wird bereits benutzt von: </translation>
    </message>
    <message>
        <source>Authorization failed. Please check your password.</source>
        <translation>Anmeldung fehlgeschlagen. Bitte prüfen Sie Ihr Passwort.</translation>
    </message>
    <message>
        <source>Remote Access is disabled.</source>
        <translation>Der Fernzugriff ist abgeschaltet.</translation>
    </message>
    <message>
        <source>The server admits clients from other computers only when a password is set. Set a password in the server&apos;s settings to allow remote clients.</source>
        <translation>Der Server lässt Clients von anderen Rechnern nur zu, wenn ein Passwort gesetzt ist. Setzen Sie in den Servereinstellungen ein Passwort, um Fernzugriff zu erlauben.</translation>
    </message>
    <message>
        <source>n/a</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Okay</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Authorization required</source>
        <translation>Anmeldung erforderlich</translation>
    </message>
    <message>
        <source>Please enter your password:</source>
        <translation>Bitte geben Sie Ihr Passwort ein:</translation>
    </message>
</context>
<context>
    <name>OpacityMenu</name>
    <message>
        <source>Opacity</source>
        <translation>Deckkraft</translation>
    </message>
    <message>
        <source>Stay On Top</source>
        <translation>Immer im Vordergrund</translation>
    </message>
</context>
<context>
    <name>ScheduleView</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Next Run</source>
        <translation>Nächster Lauf</translation>
    </message>
    <message>
        <source>Last Run</source>
        <translation>Letzter Lauf</translation>
    </message>
    <message>
        <source>Last Result</source>
        <translation>Letztes Ergebnis</translation>
    </message>
    <message>
        <source>Name of job not found</source>
        <translation>Name des Auftrags fehlt</translation>
    </message>
    <message>
        <source>Dynamic</source>
        <translation>Dynamisch</translation>
    </message>
    <message>
        <source>Impossible</source>
        <translation>Unmöglich</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Failure</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>Splash</name>
    <message>
        <source>Version: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>Scheduled jobs for your computer</source>
        <translation>Geplante Aufträge für Ihren Rechner</translation>
    </message>
</context>
<context>
    <name>TipLabel</name>
    <message>
        <source>Click here to get more information</source>
        <translation>Hier klicken für mehr Informationen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>&amp;Restore</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Application has been minimized.</source>
        <translation>Das Programm wurde minimiert.</translation>
    </message>
    <message>
        <source>Click the tray icon to show.</source>
        <translation>Klicken Sie auf das Symbol, um es anzuzeigen.</translation>
    </message>
</context>
<context>
    <name>TypeInfo</name>
    <message>
        <source>Countdown</source>
        <translation>Countdown</translation>
    </message>
    <message>
        <source>Schedule time</source>
        <translation>Zeitplan</translation>
    </message>
    <message>
        <source>CPU usage</source>
        <translation>Prozessorlast</translation>
    </message>
    <message>
        <source>Disk usage</source>
        <translation>Festplattenlast</translation>
    </message>
    <message>
        <source>Memory usage</source>
        <translation>Speicherlast</translation>
    </message>
    <message>
        <source>Network usage</source>
        <translation>Netzwerklast</translation>
    </message>
    <message>
        <source>Process State</source>
        <translation>Prozesszustand</translation>
    </message>
    <message>
        <source>Run program</source>
        <translation>Programm starten</translation>
    </message>
    <message>
        <source>End process</source>
        <translation>Prozess beenden</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neu starten</translation>
    </message>
    <message>
        <source>Shutdown</source>
        <translation>Herunterfahren</translation>
    </message>
    <message>
        <source>Hibernate</source>
        <translation>Ruhezustand</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>Bereitschaft</translation>
    </message>
    <message>
        <source>Wake up Computer</source>
        <translation>Rechner aufwecken</translation>
    </message>
</context>
<context>
    <name>Various</name>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
</context>
</TS>
