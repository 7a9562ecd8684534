<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ClientSettings</name>
    <message>
        <source>Make sure the autostart folder %1 can be written.</source>
        <translation>Prüfen Sie, ob der Autostart-Ordner %1 beschreibbar ist.</translation>
    </message>
    <message>
        <source>Client Settings</source>
        <translation>Client-Einstellungen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Localisation</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Choose a page of settings.</source>
        <translation>Wählen Sie eine Seite der Einstellungen.</translation>
    </message>
    <message>
        <source>Disable splash screen</source>
        <translation>Startbild abschalten</translation>
    </message>
    <message>
        <source>Start without the splash screen.</source>
        <translation>Ohne Startbild starten.</translation>
    </message>
    <message>
        <source>Minimize on start</source>
        <translation>Minimiert starten</translation>
    </message>
    <message>
        <source>Start with the window minimized.</source>
        <translation>Mit minimiertem Fenster starten.</translation>
    </message>
    <message>
        <source>Restore window layout</source>
        <translation>Fensteraufteilung wiederherstellen</translation>
    </message>
    <message>
        <source>Start with the panels where you left them.</source>
        <translation>Die Bereiche dort zeigen, wo Sie sie verlassen haben.</translation>
    </message>
    <message>
        <source>Restore window geometry</source>
        <translation>Fenstergröße und -lage wiederherstellen</translation>
    </message>
    <message>
        <source>Start with the window&apos;s last size and place.</source>
        <translation>Mit der letzten Größe und Lage des Fensters starten.</translation>
    </message>
    <message>
        <source>Minimize to tray icon</source>
        <translation>In den Infobereich minimieren</translation>
    </message>
    <message>
        <source>Minimizing hides the window in the system tray.</source>
        <translation>Beim Minimieren verschwindet das Fenster in den Infobereich.</translation>
    </message>
    <message>
        <source>Automatically check for new version</source>
        <translation>Automatisch nach neuer Version suchen</translation>
    </message>
    <message>
        <source>Ask once a day whether a newer version exists.</source>
        <translation>Einmal am Tag fragen, ob es eine neuere Version gibt.</translation>
    </message>
    <message>
        <source>Check now</source>
        <translation>Jetzt prüfen</translation>
    </message>
    <message>
        <source>Ask now whether a newer version exists.</source>
        <translation>Jetzt fragen, ob es eine neuere Version gibt.</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>The language of the client; it changes at once.</source>
        <translation>Die Sprache des Clients; sie wechselt sofort.</translation>
    </message>
    <message>
        <source>English texts by the Vestrel Pro developers.</source>
        <translation>Deutsche Übersetzung von den Entwicklern von Vestrel Pro.</translation>
    </message>
    <message>
        <source>Version and folders of the client.</source>
        <translation>Version und Ordner des Clients.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Keep these settings.</source>
        <translation>Diese Einstellungen übernehmen.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close without keeping the options; language and login start stay.</source>
        <translation>Schließen, ohne die Optionen zu übernehmen; Sprache und Start bei der Anmeldung bleiben.</translation>
    </message>
    <message>
        <source>Version: </source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>Settings folder</source>
        <translation>Einstellungsordner</translation>
    </message>
    <message>
        <source>Data folder</source>
        <translation>Datenordner</translation>
    </message>
    <message>
        <source>Vestrel Pro schedules jobs on this computer.</source>
        <translation>Vestrel Pro plant Aufträge auf diesem Rechner.</translation>
    </message>
    <message>
        <source>Starting when you log in could not be changed.</source>
        <translation>Der Start bei der Anmeldung konnte nicht geändert werden.</translation>
    </message>
    <message>
        <source>Start when I log in</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message>
        <source>Start the client in the tray when you log in (an entry in your autostart folder). It takes effect at once.</source>
        <translation>Den Client bei Ihrer Anmeldung im Infobereich starten (ein Eintrag in Ihrem Autostart-Ordner). Das gilt sofort.</translation>
    </message>
    <message>
        <source>Show a notification when a job fails</source>
        <translation>Benachrichtigen, wenn ein Auftrag fehlschlägt</translation>
    </message>
    <message>
        <source>While connected, tell on the desktop when a use of a job fails, for every job whose own setting allows it.</source>
        <translation>Solange verbunden, auf dem Desktop melden, wenn ein Lauf eines Auftrags fehlschlägt, für jeden Auftrag, dessen eigene Einstellung es erlaubt.</translation>
    </message>
</context>
<context>
    <name>DesktopNotifier</name>
    <message>
        <source>Show history</source>
        <translation>Verlauf anzeigen</translation>
    </message>
</context>
<context>
    <name>DialogParts</name>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>Pick</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Pick a running process</source>
        <translation>Einen laufenden Prozess auswählen</translation>
    </message>
    <message>
        <source>Separate several names with &apos;/&apos;. A name is the program&apos;s file name (or the first 15 characters the kernel keeps), matched whole and case-sensitively.</source>
        <translation>Mehrere Namen mit &apos;/&apos; trennen. Ein Name ist der Dateiname des Programms (oder die ersten 15 Zeichen, die der Kernel behält); er muss ganz und in gleicher Groß-/Kleinschreibung passen.</translation>
    </message>
    <message>
        <source>The list of running processes has not come from the service yet.</source>
        <translation>Die Liste der laufenden Prozesse ist noch nicht vom Dienst gekommen.</translation>
    </message>
    <message>
        <source>Help: click here or press Space to get more information</source>
        <translation>Hilfe: hier klicken oder Leertaste drücken, um mehr zu erfahren</translation>
    </message>
</context>
<context>
    <name>DialogTask</name>
    <message>
        <source>Task Settings</source>
        <translation>Aufgabeneinstellungen</translation>
    </message>
    <message>
        <source>Kind of task</source>
        <translation>Art der Aufgabe</translation>
    </message>
    <message>
        <source>Program path</source>
        <translation>Programmpfad</translation>
    </message>
    <message>
        <source>Choose the program</source>
        <translation>Programm auswählen</translation>
    </message>
    <message>
        <source>Arguments</source>
        <translation>Argumente</translation>
    </message>
    <message>
        <source>Optional</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>Working dir</source>
        <translation>Arbeitsordner</translation>
    </message>
    <message>
        <source>Choose the working folder</source>
        <translation>Arbeitsordner auswählen</translation>
    </message>
    <message>
        <source>Return Code (Success)</source>
        <translation>Rückgabewert (Erfolg)</translation>
    </message>
    <message>
        <source>Run as</source>
        <translation>Ausführen als</translation>
    </message>
    <message>
        <source>No limit</source>
        <translation>Keine Grenze</translation>
    </message>
    <message>
        <source>Stop after</source>
        <translation>Beenden nach</translation>
    </message>
    <message>
        <source>Add a time delay of</source>
        <translation>Verzögerung von</translation>
    </message>
    <message>
        <source>Delay in seconds</source>
        <translation>Verzögerung in Sekunden</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>The service asks the login manager to power off or restart the computer once the delay has passed. Programs still running are then ended as at any shutdown: unsaved work in them is lost.</source>
        <translation>Nach Ablauf der Verzögerung bittet der Dienst die Sitzungsverwaltung, den Rechner auszuschalten oder neu zu starten. Noch laufende Programme werden dann wie bei jedem Herunterfahren beendet: ungesicherte Arbeit darin geht verloren.</translation>
    </message>
    <message>
        <source>No options available for this task</source>
        <translation>Für diese Aufgabe gibt es keine Einstellungen</translation>
    </message>
    <message>
        <source>Set wake up time</source>
        <translation>Weckzeit</translation>
    </message>
    <message>
        <source>Process name(s)</source>
        <translation>Prozessname(n)</translation>
    </message>
    <message>
        <source>(Use &apos;/&apos; separation for multiple processes)</source>
        <translation>(Mehrere Prozesse mit &apos;/&apos; trennen)</translation>
    </message>
    <message>
        <source>the service&apos;s account</source>
        <translation>das Konto des Dienstes</translation>
    </message>
    <message>
        <source>Delay</source>
        <translation>Verzögerung</translation>
    </message>
    <message>
        <source>Enter the program to run.</source>
        <translation>Geben Sie das zu startende Programm an.</translation>
    </message>
    <message>
        <source>Enter at least one process name.</source>
        <translation>Geben Sie mindestens einen Prozessnamen an.</translation>
    </message>
    <message>
        <source>Arguments as the program gets them: %1</source>
        <translation>Argumente, wie das Programm sie erhält: %1</translation>
    </message>
    <message>
        <source>Unit of the time limit</source>
        <translation>Einheit der Zeitbegrenzung</translation>
    </message>
    <message>
        <source>Choose a time limit first.</source>
        <translation>Zuerst eine Zeitbegrenzung wählen.</translation>
    </message>
    <message>
        <source>A task says what its job does when it runs.

Run program: starts a program with its arguments, as the account named (or the service&apos;s), within the time limit set; it succeeds when the program ends with the exit code given.
End process: ends the running programs named.
Restart, Shutdown: restarts or powers off the computer, after the delay set.
Hibernate, Standby: puts the computer to sleep.
Wake up Computer: sets the time at which the computer wakes from standby or hibernation.

Runs: how many runs of its job the task takes part in, every time or a number of times; after the last it is switched off. Start and Expire limit the time in which it takes part.</source>
        <translation>Eine Aufgabe sagt, was ihr Auftrag tut, wenn er läuft.

Programm starten: startet ein Programm mit seinen Argumenten, unter dem genannten Konto (oder dem des Dienstes), innerhalb der gesetzten Zeitgrenze; sie ist erfolgreich, wenn das Programm mit dem angegebenen Exit-Code endet.
Prozess beenden: beendet die genannten laufenden Programme.
Neu starten, Herunterfahren: startet den Rechner neu oder schaltet ihn aus, nach der gesetzten Verzögerung.
Ruhezustand, Bereitschaft: versetzt den Rechner in den Schlaf.
Rechner aufwecken: setzt die Zeit, zu der der Rechner aus Bereitschaft oder Ruhezustand aufwacht.

Läuft: an wie vielen Läufen ihres Auftrags die Aufgabe teilnimmt, jedes Mal oder eine Anzahl; nach dem letzten wird sie ausgeschaltet. Starten und Ablauf begrenzen die Zeit, in der sie teilnimmt.</translation>
    </message>
</context>
<context>
    <name>DialogTrigger</name>
    <message>
        <source>Trigger Settings</source>
        <translation>Auslösereinstellungen</translation>
    </message>
    <message>
        <source>Kind of trigger</source>
        <translation>Art des Auslösers</translation>
    </message>
    <message>
        <source>Days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Weekly</source>
        <translation>Wöchentlich</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>One time</source>
        <translation>Einmalig</translation>
    </message>
    <message>
        <source>Set time</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Set the current time</source>
        <translation>Aktuelle Uhrzeit übernehmen</translation>
    </message>
    <message>
        <source>Trigger if this time is missed</source>
        <translation>Auslösen, wenn dieser Zeitpunkt verpasst wurde</translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation>Schwelle</translation>
    </message>
    <message>
        <source>Trigger if above</source>
        <translation>Auslösen, wenn darüber</translation>
    </message>
    <message>
        <source>Trigger if below</source>
        <translation>Auslösen, wenn darunter</translation>
    </message>
    <message>
        <source>Condition</source>
        <translation>Bedingung</translation>
    </message>
    <message>
        <source>Enable if change persists more than</source>
        <translation>Auslösen, wenn der Zustand länger anhält als</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Not Running</source>
        <translation>Läuft nicht</translation>
    </message>
    <message>
        <source>Process name(s)</source>
        <translation>Prozessname(n)</translation>
    </message>
    <message>
        <source>(Use &apos;/&apos; separation for multiple processes)</source>
        <translation>(Mehrere Prozesse mit &apos;/&apos; trennen)</translation>
    </message>
    <message>
        <source>Allow trigger when at least one process meet the condition</source>
        <translation>Auslösen, wenn mindestens ein Prozess die Bedingung erfüllt</translation>
    </message>
    <message>
        <source>The date lies in the past: the trigger will not fire at it again. Choose a new date to use it once more.</source>
        <translation>Das Datum liegt in der Vergangenheit: der Auslöser löst dazu nicht noch einmal aus. Wählen Sie ein neues Datum, um ihn wieder zu verwenden.</translation>
    </message>
    <message>
        <source>Select at least one day of the week.</source>
        <translation>Wählen Sie mindestens einen Wochentag.</translation>
    </message>
    <message>
        <source>Enter at least one process name.</source>
        <translation>Geben Sie mindestens einen Prozessnamen an.</translation>
    </message>
    <message>
        <source>A countdown of 0 fires at once and then after every delay between re-use, at most four times a second.</source>
        <translation>Ein Countdown von 0 löst sofort aus und danach nach jeder Pause bis zur nächsten Verwendung, höchstens viermal pro Sekunde.</translation>
    </message>
    <message>
        <source>Runs once: the number of uses and the delay between re-use do not apply.</source>
        <translation>Läuft einmal: die Anzahl der Verwendungen und die Pause gelten nicht.</translation>
    </message>
    <message>
        <source>A one-time schedule runs once.</source>
        <translation>Ein einmaliger Zeitplan läuft einmal.</translation>
    </message>
    <message>
        <source>Weekly or one time</source>
        <translation>Wöchentlich oder einmalig</translation>
    </message>
    <message>
        <source>Next runs</source>
        <translation>Nächste Läufe</translation>
    </message>
    <message>
        <source>A trigger says when its job runs.

Countdown: after the time set, counted from when the job is loaded, and again after each run.
Schedule time: at a time of day on the weekdays ticked (no day ticked: every day), or once at a date and time.
CPU, memory, disk and network usage: while the use is above or below the mark.
Process state: while the named programs are running, or are not running.

Runs: how often the trigger may fire, every time or a number of times; after the last it is switched off. The pause is how long it waits after each run before it may fire again. Start and Expire limit the time in which it takes part.</source>
        <translation>Ein Auslöser sagt, wann sein Auftrag läuft.

Countdown: nach der gesetzten Zeit, gezählt ab dem Laden des Auftrags, und erneut nach jedem Lauf.
Zeitplan: zu einer Uhrzeit an den angekreuzten Wochentagen (kein Tag angekreuzt: jeden Tag) oder einmal zu einem Datum und einer Uhrzeit.
Prozessorlast, Speicher-, Festplatten- und Netzwerknutzung: solange die Nutzung über oder unter der Marke liegt.
Prozesszustand: solange die genannten Programme laufen oder nicht laufen.

Läuft: wie oft der Auslöser auslösen darf, jedes Mal oder eine Anzahl; nach dem letzten wird er ausgeschaltet. Die Pause ist die Zeit, die er nach jedem Lauf wartet, bevor er wieder auslösen darf. Starten und Ablauf begrenzen die Zeit, in der er teilnimmt.</translation>
    </message>
</context>
<context>
    <name>DiscardBox</name>
    <message>
        <source>Job editor</source>
        <translation>Auftragseditor</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Throw away the changes</source>
        <translation>Die Änderungen verwerfen</translation>
    </message>
    <message>
        <source>Keep editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
    <message>
        <source>Go back to the job and keep the changes</source>
        <translation>Zurück zum Auftrag, die Änderungen bleiben</translation>
    </message>
</context>
<context>
    <name>DraftRescue</name>
    <message>
        <source>Restore the unsaved new job &quot;%1&quot; from %2?</source>
        <translation>Den nicht gesendeten neuen Auftrag „%1“ vom %2 wiederherstellen?</translation>
    </message>
    <message>
        <source>Restore the unsaved changes to job &quot;%1&quot; from %2?</source>
        <translation>Die nicht gesendeten Änderungen am Auftrag „%1“ vom %2 wiederherstellen?</translation>
    </message>
    <message>
        <source>Unsaved changes</source>
        <translation>Nicht gesendete Änderungen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Open the job editor with the changes</source>
        <translation>Den Auftragseditor mit den Änderungen öffnen</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Throw the changes away</source>
        <translation>Die Änderungen verwerfen</translation>
    </message>
</context>
<context>
    <name>EmptyOverviewHint</name>
    <message>
        <source>No jobs yet: create one with Ctrl+N</source>
        <translation>Noch keine Aufträge: Legen Sie einen mit Strg+N an</translation>
    </message>
    <message>
        <source>Not connected: connect to a service under Server Control</source>
        <translation>Nicht verbunden: Verbinden Sie sich unter Serversteuerung mit einem Dienst</translation>
    </message>
    <message>
        <source>Create job</source>
        <translation>Auftrag anlegen</translation>
    </message>
    <message>
        <source>Create a new job (Ctrl+N)</source>
        <translation>Neuen Auftrag anlegen (Strg+N)</translation>
    </message>
</context>
<context>
    <name>FailureNotices</name>
    <message>
        <source>ended by signal %1</source>
        <translation>durch Signal %1 beendet</translation>
    </message>
    <message>
        <source>exit code %1</source>
        <translation>Exit-Code %1</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1 task, %2</source>
        <translation>Aufgabe %1, %2</translation>
    </message>
    <message>
        <source>…and 1 more failure</source>
        <translation>…und 1 weiterer Fehlschlag</translation>
    </message>
    <message>
        <source>…and %1 more failures</source>
        <translation>…und %1 weitere Fehlschläge</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <translation>%1 fehlgeschlagen</translation>
    </message>
</context>
<context>
    <name>FailureWatch</name>
    <message>
        <source>%1 failed (exit %2)</source>
        <translation>%1 fehlgeschlagen (Exit-Code %2)</translation>
    </message>
</context>
<context>
    <name>HistoryTab</name>
    <message>
        <source>Failures only</source>
        <translation>Nur Fehlschläge</translation>
    </message>
    <message>
        <source>Show only the uses that failed or were interrupted</source>
        <translation>Nur die Läufe zeigen, die fehlschlugen oder unterbrochen wurden</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
    <message>
        <source>Refresh the history</source>
        <translation>Verlauf aktualisieren</translation>
    </message>
    <message>
        <source>Ask the service for the job&apos;s uses again</source>
        <translation>Den Dienst erneut nach den Läufen des Auftrags fragen</translation>
    </message>
    <message>
        <source>Uses of the job</source>
        <translation>Läufe des Auftrags</translation>
    </message>
    <message>
        <source>The job&apos;s uses, newest first; choose one to see what it wrote</source>
        <translation>Die Läufe des Auftrags, der neueste zuerst; wählen Sie einen, um zu sehen, was er ausgab</translation>
    </message>
    <message>
        <source>This job has not been saved yet, so it has no run history. Once it is submitted, every run of its tasks is recorded here.</source>
        <translation>Dieser Auftrag wurde noch nicht gespeichert und hat daher keinen Verlauf. Sobald er gesendet ist, wird hier jeder Lauf seiner Aufgaben festgehalten.</translation>
    </message>
    <message>
        <source>Not connected: the run history shows once the connection to the service is back.</source>
        <translation>Nicht verbunden: Der Verlauf erscheint, sobald die Verbindung zum Dienst wieder besteht.</translation>
    </message>
    <message>
        <source>Asking the service for the run history…</source>
        <translation>Der Dienst wird nach dem Verlauf gefragt …</translation>
    </message>
    <message>
        <source>No failed use of this job is recorded.</source>
        <translation>Kein fehlgeschlagener Lauf dieses Auftrags ist verzeichnet.</translation>
    </message>
    <message>
        <source>No use of this job is recorded yet.</source>
        <translation>Noch kein Lauf dieses Auftrags ist verzeichnet.</translation>
    </message>
    <message>
        <source>This service keeps no run history. A newer version of the service records every run.</source>
        <translation>Dieser Dienst führt keinen Verlauf. Eine neuere Version des Dienstes hält jeden Lauf fest.</translation>
    </message>
    <message>
        <source>The service&apos;s answer about the run history cannot be read.</source>
        <translation>Die Antwort des Dienstes zum Verlauf lässt sich nicht lesen.</translation>
    </message>
    <message>
        <source>This use is no longer in the run history.</source>
        <translation>Dieser Lauf ist nicht mehr im Verlauf.</translation>
    </message>
    <message>
        <source>Asking the service for what the use wrote…</source>
        <translation>Der Dienst wird nach der Ausgabe des Laufs gefragt …</translation>
    </message>
</context>
<context>
    <name>ItemDialog</name>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Correct the marked fields first.</source>
        <translation>Bitte zuerst die markierten Felder berichtigen.</translation>
    </message>
    <message numerus="yes">
        <source>Used up: it has run its last use. Apply gives it its %n use(s) back and switches it on.</source>
        <translation>
            <numerusform>Aufgebraucht: Die letzte Verwendung ist gelaufen. Übernehmen gibt die %n Verwendung zurück und schaltet es ein.</numerusform>
            <numerusform>Aufgebraucht: Die letzte Verwendung ist gelaufen. Übernehmen gibt die %n Verwendungen zurück und schaltet es ein.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ItemSummary</name>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 h</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>Täglich</translation>
    </message>
    <message>
        <source>%1 d</source>
        <translation>%1 T</translation>
    </message>
    <message>
        <source>Every %1</source>
        <translation>Alle %1</translation>
    </message>
    <message>
        <source>moment</source>
        <translation>Augenblick</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>Prozessor</translation>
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
        <source>%1 below %2 % for %3</source>
        <translation>%1 unter %2 % für %3</translation>
    </message>
    <message>
        <source>%1 above %2 % for %3</source>
        <translation>%1 über %2 % für %3</translation>
    </message>
    <message>
        <source>%1 not running</source>
        <translation>%1 läuft nicht</translation>
    </message>
    <message>
        <source>%1 running</source>
        <translation>%1 läuft</translation>
    </message>
    <message>
        <source>(as %1)</source>
        <translation>(als %1)</translation>
    </message>
    <message>
        <source>(stop after %1)</source>
        <translation>(beenden nach %1)</translation>
    </message>
    <message>
        <source>End %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message>
        <source>Restart</source>
        <translation>Neu starten</translation>
    </message>
    <message>
        <source>Shut down</source>
        <translation>Herunterfahren</translation>
    </message>
    <message>
        <source>%1 after %2</source>
        <translation>%1 nach %2</translation>
    </message>
    <message>
        <source>Wake up at %1</source>
        <translation>Aufwecken um %1</translation>
    </message>
    <message>
        <source>Hibernate</source>
        <translation>Ruhezustand</translation>
    </message>
    <message>
        <source>Standby</source>
        <translation>Bereitschaft</translation>
    </message>
</context>
<context>
    <name>JobCopy</name>
    <message>
        <source>%1 (copy)</source>
        <translation>%1 (Kopie)</translation>
    </message>
    <message>
        <source>%1 (copy %2)</source>
        <translation>%1 (Kopie %2)</translation>
    </message>
</context>
<context>
    <name>JobEditorPage</name>
    <message>
        <source>Job Settings</source>
        <translation>Auftragseinstellungen</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Name of the job</source>
        <translation>Name des Auftrags</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Job enabled</source>
        <translation>Auftrag aktiviert</translation>
    </message>
    <message>
        <source>Perform tasks in order</source>
        <translation>Aufgaben der Reihe nach ausführen</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Trigger</source>
        <translation>Auslöser</translation>
    </message>
    <message>
        <source>Triggers</source>
        <translation>Auslöser</translation>
    </message>
    <message>
        <source>Task</source>
        <translation>Aufgabe</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Submit the job (Ctrl+S)</source>
        <translation>Auftrag senden (Strg+S)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Cancel editing (Esc)</source>
        <translation>Bearbeitung abbrechen (Esc)</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>Anlegen</translation>
    </message>
    <message>
        <source>Create a task</source>
        <translation>Aufgabe anlegen</translation>
    </message>
    <message>
        <source>Create a trigger</source>
        <translation>Auslöser anlegen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Remove the task (Delete)</source>
        <translation>Aufgabe entfernen (Entf)</translation>
    </message>
    <message>
        <source>Remove the trigger (Delete)</source>
        <translation>Auslöser entfernen (Entf)</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Edit the task</source>
        <translation>Aufgabe bearbeiten</translation>
    </message>
    <message>
        <source>Edit the trigger</source>
        <translation>Auslöser bearbeiten</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Übersicht</translation>
    </message>
    <message>
        <source>Tasks of the job</source>
        <translation>Aufgaben des Auftrags</translation>
    </message>
    <message>
        <source>Triggers of the job</source>
        <translation>Auslöser des Auftrags</translation>
    </message>
    <message>
        <source>Move the task up</source>
        <translation>Aufgabe nach oben</translation>
    </message>
    <message>
        <source>Move the task down</source>
        <translation>Aufgabe nach unten</translation>
    </message>
    <message>
        <source>Set task order</source>
        <translation>Reihenfolge der Aufgaben festlegen</translation>
    </message>
    <message>
        <source>Not connected: the job can be submitted once the connection to %1 is back.</source>
        <translation>Nicht verbunden: der Auftrag kann gesendet werden, sobald die Verbindung zu %1 wieder besteht.</translation>
    </message>
    <message>
        <source>This job was opened from %1; connect to it again to submit.</source>
        <translation>Dieser Auftrag wurde von %1 geöffnet; verbinden Sie sich wieder damit, um ihn zu senden.</translation>
    </message>
    <message>
        <source>Job editor</source>
        <translation>Auftragseditor</translation>
    </message>
    <message>
        <source>The open job has changes that were not submitted. Discard them?</source>
        <translation>Der offene Auftrag hat ungesendete Änderungen. Verwerfen?</translation>
    </message>
    <message>
        <source>The job no longer exists on the server.</source>
        <translation>Den Auftrag gibt es auf dem Server nicht mehr.</translation>
    </message>
    <message>
        <source>The open job has changes that were not submitted. Discard them and open &quot;%1&quot;?</source>
        <translation>Der offene Auftrag hat ungesendete Änderungen. Verwerfen und &quot;%1&quot; öffnen?</translation>
    </message>
    <message>
        <source>Discard the changes to this job?</source>
        <translation>Die Änderungen an diesem Auftrag verwerfen?</translation>
    </message>
    <message>
        <source>This kind of trigger cannot be edited here.</source>
        <translation>Diese Art von Auslöser kann hier nicht bearbeitet werden.</translation>
    </message>
    <message>
        <source>This kind of task cannot be edited here.</source>
        <translation>Diese Art von Aufgabe kann hier nicht bearbeitet werden.</translation>
    </message>
    <message>
        <source>Please enter a job name</source>
        <translation>Bitte geben Sie einen Auftragsnamen ein</translation>
    </message>
    <message>
        <source>A task of &quot;%1&quot; is running. Submitting replaces the job and ends the programs its tasks run. Submit anyway?</source>
        <translation>Eine Aufgabe von &quot;%1&quot; läuft. Senden ersetzt den Auftrag und beendet die Programme seiner Aufgaben. Trotzdem senden?</translation>
    </message>
    <message>
        <source>Not connected: the job can be submitted once connected.</source>
        <translation>Nicht verbunden: der Auftrag kann gesendet werden, sobald eine Verbindung besteht.</translation>
    </message>
    <message>
        <source>The order counts only with &quot;Perform tasks in order&quot; on the Main tab.</source>
        <translation>Die Reihenfolge zählt nur mit „Aufgaben der Reihe nach ausführen“ auf der Registerkarte Allgemein.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Bring back the removed task (Ctrl+Z)</source>
        <translation>Die entfernte Aufgabe zurückholen (Strg+Z)</translation>
    </message>
    <message>
        <source>Bring back the removed trigger (Ctrl+Z)</source>
        <translation>Den entfernten Auslöser zurückholen (Strg+Z)</translation>
    </message>
    <message>
        <source>Run the tasks one after another, in the order of the Tasks tab</source>
        <translation>Die Aufgaben nacheinander ausführen, in der Reihenfolge der Registerkarte Aufgaben</translation>
    </message>
    <message>
        <source>New job</source>
        <translation>Neuer Auftrag</translation>
    </message>
    <message>
        <source>Job without a name</source>
        <translation>Auftrag ohne Namen</translation>
    </message>
    <message>
        <source>Trigger removed; Ctrl+Z brings it back.</source>
        <translation>Auslöser entfernt; Strg+Z holt ihn zurück.</translation>
    </message>
    <message>
        <source>Task removed; Ctrl+Z brings it back.</source>
        <translation>Aufgabe entfernt; Strg+Z holt sie zurück.</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>The job&apos;s runs: how each ended and what it wrote</source>
        <translation>Die Läufe des Auftrags: wie jeder endete und was er ausgab</translation>
    </message>
</context>
<context>
    <name>JobFailureFields</name>
    <message>
        <source>Choose the program</source>
        <translation>Programm auswählen</translation>
    </message>
    <message>
        <source>Notify me when it fails</source>
        <translation>Benachrichtigen, wenn er fehlschlägt</translation>
    </message>
    <message>
        <source>Show a desktop notification while connected when a use of this job fails.</source>
        <translation>Solange verbunden, eine Desktop-Benachrichtigung zeigen, wenn ein Lauf dieses Auftrags fehlschlägt.</translation>
    </message>
    <message>
        <source>On failure, run:</source>
        <translation>Bei Fehlschlag ausführen:</translation>
    </message>
    <message>
        <source>Program to run on failure</source>
        <translation>Bei Fehlschlag auszuführendes Programm</translation>
    </message>
    <message>
        <source>Run by the service, as the job&apos;s account, when a use of one of the job&apos;s tasks fails; optional.</source>
        <translation>Wird vom Dienst unter dem Konto des Auftrags ausgeführt, wenn ein Lauf einer seiner Aufgaben fehlschlägt; optional.</translation>
    </message>
    <message>
        <source>Optional</source>
        <translation>Optional</translation>
    </message>
    <message>
        <source>Choose the program to run on failure</source>
        <translation>Bei Fehlschlag auszuführendes Programm auswählen</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>Argumente:</translation>
    </message>
    <message>
        <source>Arguments of the program to run on failure</source>
        <translation>Argumente des bei Fehlschlag auszuführenden Programms</translation>
    </message>
    <message>
        <source>Written as for a Run Program task.</source>
        <translation>Geschrieben wie bei einer Aufgabe „Programm ausführen“.</translation>
    </message>
</context>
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
    <name>LoadedValue</name>
    <message>
        <source>%1 was loaded as %2, outside %3 to %4.</source>
        <translation>%1 wurde als %2 geladen, außerhalb von %3 bis %4.</translation>
    </message>
</context>
<context>
    <name>MainMenuBar</name>
    <message>
        <source>&amp;Job</source>
        <translation>&amp;Auftrag</translation>
    </message>
    <message>
        <source>&amp;Server</source>
        <translation>&amp;Server</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>Se&amp;ttings</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Run the selected job or task now</source>
        <translation>Den gewählten Auftrag oder die gewählte Aufgabe jetzt ausführen</translation>
    </message>
    <message>
        <source>Stop the selected job or task</source>
        <translation>Den gewählten Auftrag oder die gewählte Aufgabe anhalten</translation>
    </message>
    <message>
        <source>Open the selected job in the editor</source>
        <translation>Den gewählten Auftrag im Editor öffnen</translation>
    </message>
    <message>
        <source>Switch the selected job or task on or off</source>
        <translation>Den gewählten Auftrag oder die gewählte Aufgabe ein- oder ausschalten</translation>
    </message>
    <message>
        <source>Make a copy of the selected job</source>
        <translation>Eine Kopie des gewählten Auftrags anlegen</translation>
    </message>
    <message>
        <source>Remove the selected job or task from the server</source>
        <translation>Den gewählten Auftrag oder die gewählte Aufgabe vom Server entfernen</translation>
    </message>
    <message>
        <source>Create a new job</source>
        <translation>Einen neuen Auftrag anlegen</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>Save the window&apos;s settings and end the program</source>
        <translation>Die Fenstereinstellungen speichern und das Programm beenden</translation>
    </message>
    <message>
        <source>&amp;Connect</source>
        <translation>&amp;Verbinden</translation>
    </message>
    <message>
        <source>Connect to the service chosen under Server Control</source>
        <translation>Mit dem unter Serversteuerung gewählten Dienst verbinden</translation>
    </message>
    <message>
        <source>&amp;Disconnect</source>
        <translation>&amp;Trennen</translation>
    </message>
    <message>
        <source>End the connection to the service</source>
        <translation>Die Verbindung zum Dienst beenden</translation>
    </message>
    <message>
        <source>Server &amp;Settings...</source>
        <translation>Server&amp;einstellungen …</translation>
    </message>
    <message>
        <source>Show and change the service&apos;s settings</source>
        <translation>Die Einstellungen des Dienstes zeigen und ändern</translation>
    </message>
    <message>
        <source>&amp;Overview</source>
        <translation>Ü&amp;bersicht</translation>
    </message>
    <message>
        <source>Put the keyboard focus on the job overview</source>
        <translation>Den Tastaturfokus auf die Auftragsübersicht setzen</translation>
    </message>
    <message>
        <source>&amp;Event log</source>
        <translation>&amp;Ereignisprotokoll</translation>
    </message>
    <message>
        <source>Show the service&apos;s event log and put the focus on it</source>
        <translation>Das Ereignisprotokoll des Dienstes zeigen und den Fokus darauf setzen</translation>
    </message>
    <message>
        <source>&amp;Activity and processes</source>
        <translation>&amp;Aktivität und Prozesse</translation>
    </message>
    <message>
        <source>Show the service computer&apos;s activity and running processes and put the focus on them</source>
        <translation>Aktivität und laufende Prozesse des Rechners mit dem Dienst zeigen und den Fokus darauf setzen</translation>
    </message>
    <message>
        <source>Server &amp;Control</source>
        <translation>Server&amp;steuerung</translation>
    </message>
    <message>
        <source>Show or hide the Server Control panel</source>
        <translation>Das Feld Serversteuerung zeigen oder verbergen</translation>
    </message>
    <message>
        <source>&amp;Client Settings...</source>
        <translation>&amp;Client-Einstellungen …</translation>
    </message>
    <message>
        <source>Change this program&apos;s own options</source>
        <translation>Die eigenen Einstellungen dieses Programms ändern</translation>
    </message>
    <message>
        <source>What&apos;s &amp;This?</source>
        <translation>&amp;Direkthilfe</translation>
    </message>
    <message>
        <source>Click on a control to read what it does</source>
        <translation>Auf ein Bedienelement klicken, um zu lesen, was es tut</translation>
    </message>
    <message>
        <source>&amp;About Vestrel Pro</source>
        <translation>Ü&amp;ber Vestrel Pro</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and its folders</source>
        <translation>Die Version des Programms und seine Ordner zeigen</translation>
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
        <source>n/a</source>
        <translation>k. A.</translation>
    </message>
    <message>
        <source>Remove job or task</source>
        <translation>Auftrag oder Aufgabe entfernen</translation>
    </message>
    <message>
        <source>Edit job or task</source>
        <translation>Auftrag oder Aufgabe bearbeiten</translation>
    </message>
    <message>
        <source>Start job or task</source>
        <translation>Auftrag oder Aufgabe starten</translation>
    </message>
    <message>
        <source>Stop job or task</source>
        <translation>Auftrag oder Aufgabe anhalten</translation>
    </message>
    <message>
        <source>Local socket</source>
        <translation>Lokaler Socket</translation>
    </message>
    <message>
        <source>Open to root, members of the sudo or wheel group and the service&apos;s own user</source>
        <translation>Offen für root, Mitglieder der Gruppe sudo oder wheel und den Benutzer des Dienstes</translation>
    </message>
    <message>
        <source>Clear host list</source>
        <translation>Hostliste leeren</translation>
    </message>
    <message>
        <source>You can choose between TCP/IP and the local socket for communication with the server. TCP/IP enables remote access. Make sure the server application can communicate through firewall and/or router.</source>
        <translation>Sie können mit dem Server über TCP/IP oder über den lokalen Socket sprechen. TCP/IP erlaubt den Fernzugriff. Achten Sie darauf, dass Firewall und Router die Verbindung zum Server zulassen.</translation>
    </message>
    <message>
        <source>Refresh process list</source>
        <translation>Prozessliste aktualisieren</translation>
    </message>
    <message>
        <source>Server Settings</source>
        <translation>Servereinstellungen</translation>
    </message>
    <message>
        <source>The settings sent by the service cannot be read.</source>
        <translation>Die vom Dienst gesendeten Einstellungen sind nicht lesbar.</translation>
    </message>
    <message>
        <source>The dialog is not opened, so that nothing is overwritten.</source>
        <translation>Der Dialog wird nicht geöffnet, damit nichts überschrieben wird.</translation>
    </message>
    <message>
        <source>The jobs and their tasks</source>
        <translation>Die Aufträge und ihre Aufgaben</translation>
    </message>
    <message>
        <source>Connect to the service on this computer through its local socket</source>
        <translation>Über den lokalen Socket mit dem Dienst auf diesem Rechner verbinden</translation>
    </message>
    <message>
        <source>Connect to a service on any computer over TCP/IP</source>
        <translation>Über TCP/IP mit einem Dienst auf einem beliebigen Rechner verbinden</translation>
    </message>
    <message>
        <source>The TCP port of the service</source>
        <translation>Der TCP-Port des Dienstes</translation>
    </message>
    <message>
        <source>The name or address of the computer the service runs on</source>
        <translation>Name oder Adresse des Rechners, auf dem der Dienst läuft</translation>
    </message>
    <message>
        <source>Connect to the service</source>
        <translation>Mit dem Dienst verbinden</translation>
    </message>
    <message>
        <source>Connect at once when the program starts</source>
        <translation>Beim Programmstart sofort verbinden</translation>
    </message>
    <message>
        <source>The service&apos;s event log, newest line first</source>
        <translation>Das Ereignisprotokoll des Dienstes, neueste Zeile zuerst</translation>
    </message>
    <message>
        <source>Processor use of the service&apos;s computer</source>
        <translation>Prozessorlast des Rechners mit dem Dienst</translation>
    </message>
    <message>
        <source>Memory use of the service&apos;s computer</source>
        <translation>Speicherlast des Rechners mit dem Dienst</translation>
    </message>
    <message>
        <source>Disk use of the service&apos;s computer</source>
        <translation>Festplattenlast des Rechners mit dem Dienst</translation>
    </message>
    <message>
        <source>Network use of the service&apos;s computer</source>
        <translation>Netzwerklast des Rechners mit dem Dienst</translation>
    </message>
    <message>
        <source>The programs running on the service&apos;s computer</source>
        <translation>Die Programme, die auf dem Rechner mit dem Dienst laufen</translation>
    </message>
    <message>
        <source>End the connection to the service</source>
        <translation>Die Verbindung zum Dienst beenden</translation>
    </message>
    <message>
        <source>Show and change the service&apos;s settings</source>
        <translation>Die Einstellungen des Dienstes zeigen und ändern</translation>
    </message>
    <message>
        <source>Create a new job (Ctrl+N)</source>
        <translation>Neuen Auftrag anlegen (Strg+N)</translation>
    </message>
    <message>
        <source>The job no longer exists on the server.</source>
        <translation>Den Auftrag gibt es auf dem Server nicht mehr.</translation>
    </message>
    <message>
        <source>The open job has changes that were not submitted. Discard them?</source>
        <translation>Der offene Auftrag hat ungesendete Änderungen. Verwerfen?</translation>
    </message>
    <message>
        <source>Remove the job &quot;%1&quot;?</source>
        <translation>Den Auftrag &quot;%1&quot; entfernen?</translation>
    </message>
    <message>
        <source>Remove task %1 of the job &quot;%2&quot;?</source>
        <translation>Aufgabe %1 des Auftrags &quot;%2&quot; entfernen?</translation>
    </message>
    <message>
        <source>Too many attempts, try again in %1 s.</source>
        <translation>Zu viele Versuche, versuchen Sie es in %1 s wieder.</translation>
    </message>
    <message>
        <source>Too many attempts, try again later.</source>
        <translation>Zu viele Versuche, versuchen Sie es später wieder.</translation>
    </message>
    <message>
        <source>The server could not listen on TCP port %1 and keeps port %2; its event log says why.</source>
        <translation>Der Server konnte nicht auf TCP-Port %1 lauschen und behält Port %2; sein Ereignisprotokoll nennt den Grund.</translation>
    </message>
    <message>
        <source>Event log</source>
        <translation>Ereignisprotokoll</translation>
    </message>
    <message>
        <source>Activity and processes</source>
        <translation>Aktivität und Prozesse</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
</context>
<context>
    <name>NextRunsPreview</name>
    <message>
        <source>Next runs: none. %1</source>
        <translation>Nächste Läufe: keine. %1</translation>
    </message>
    <message>
        <source>Next runs: %1</source>
        <translation>Nächste Läufe: %1</translation>
    </message>
    <message>
        <source>The trigger is disabled.</source>
        <translation>Der Auslöser ist deaktiviert.</translation>
    </message>
    <message>
        <source>It expired on %1.</source>
        <translation>Er ist am %1 abgelaufen.</translation>
    </message>
    <message>
        <source>Its date and time have passed.</source>
        <translation>Sein Datum und seine Uhrzeit sind vorbei.</translation>
    </message>
    <message>
        <source>It expires on %1, before it would fire.</source>
        <translation>Er läuft am %1 ab, bevor er auslösen würde.</translation>
    </message>
    <message>
        <source>It has no time to fire at.</source>
        <translation>Er hat keine Zeit, zu der er auslöst.</translation>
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
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
</context>
<context>
    <name>OutputViewer</name>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Find in the output</source>
        <translation>In der Ausgabe suchen</translation>
    </message>
    <message>
        <source>Text to find in the output (Ctrl+F); Enter finds the next, Shift+Enter the previous</source>
        <translation>Text, der in der Ausgabe gesucht wird (Strg+F); Eingabe findet den nächsten, Umschalt+Eingabe den vorigen</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Vorigen finden</translation>
    </message>
    <message>
        <source>Find the text further up (Shift+Enter)</source>
        <translation>Den Text weiter oben finden (Umschalt+Eingabe)</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Nächsten finden</translation>
    </message>
    <message>
        <source>Find the text further down (Enter)</source>
        <translation>Den Text weiter unten finden (Eingabe)</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nicht gefunden</translation>
    </message>
    <message>
        <source>Output of the chosen use</source>
        <translation>Ausgabe des gewählten Laufs</translation>
    </message>
    <message>
        <source>What the chosen use wrote: its standard output, then its standard error</source>
        <translation>Was der gewählte Lauf ausgab: seine Standardausgabe, dann seine Standardfehlerausgabe</translation>
    </message>
    <message>
        <source>The use wrote nothing.</source>
        <translation>Der Lauf gab nichts aus.</translation>
    </message>
    <message>
        <source>Standard output</source>
        <translation>Standardausgabe</translation>
    </message>
    <message>
        <source>Standard error</source>
        <translation>Standardfehlerausgabe</translation>
    </message>
</context>
<context>
    <name>OverviewMenu</name>
    <message>
        <source>Job actions</source>
        <translation>Auftragsaktionen</translation>
    </message>
    <message>
        <source>&amp;New job</source>
        <translation>&amp;Neuer Auftrag</translation>
    </message>
    <message>
        <source>&amp;Run this task now</source>
        <translation>Diese Aufgabe jetzt &amp;ausführen</translation>
    </message>
    <message>
        <source>&amp;Run now</source>
        <translation>Jetzt &amp;ausführen</translation>
    </message>
    <message>
        <source>&amp;Stop this task</source>
        <translation>Diese Aufgabe an&amp;halten</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>An&amp;halten</translation>
    </message>
    <message>
        <source>&amp;Edit task</source>
        <translation>Aufgabe &amp;bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Edit job</source>
        <translation>Auftrag &amp;bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Disable task</source>
        <translation>Aufgabe &amp;deaktivieren</translation>
    </message>
    <message>
        <source>&amp;Disable job</source>
        <translation>Auftrag &amp;deaktivieren</translation>
    </message>
    <message>
        <source>D&amp;uplicate job</source>
        <translation>Auftrag &amp;duplizieren</translation>
    </message>
    <message>
        <source>De&amp;lete task</source>
        <translation>Aufgabe &amp;löschen</translation>
    </message>
    <message>
        <source>De&amp;lete job</source>
        <translation>Auftrag &amp;löschen</translation>
    </message>
    <message>
        <source>Ena&amp;ble task</source>
        <translation>Aufgabe akti&amp;vieren</translation>
    </message>
    <message>
        <source>Ena&amp;ble job</source>
        <translation>Auftrag akti&amp;vieren</translation>
    </message>
</context>
<context>
    <name>OverviewText</name>
    <message>
        <source>when the CPU is %1 %2 %</source>
        <translation>wenn die CPU-Last %1 %2 % liegt</translation>
    </message>
    <message>
        <source>when the memory use is %1 %2 %</source>
        <translation>wenn die Speichernutzung %1 %2 % liegt</translation>
    </message>
    <message>
        <source>when the disk use is %1 %2 %</source>
        <translation>wenn die Festplattennutzung %1 %2 % liegt</translation>
    </message>
    <message>
        <source>when the network use is %1 %2 %</source>
        <translation>wenn die Netzwerknutzung %1 %2 % liegt</translation>
    </message>
    <message>
        <source>below</source>
        <translation>unter</translation>
    </message>
    <message>
        <source>above</source>
        <translation>über</translation>
    </message>
    <message>
        <source>when %1 is not running</source>
        <translation>wenn %1 nicht läuft</translation>
    </message>
    <message>
        <source>when %1 is running</source>
        <translation>wenn %1 läuft</translation>
    </message>
    <message>
        <source>when its condition is met</source>
        <translation>wenn seine Bedingung erfüllt ist</translation>
    </message>
    <message>
        <source>never: no trigger is on</source>
        <translation>nie: kein Auslöser ist eingeschaltet</translation>
    </message>
    <message>
        <source>never: no task</source>
        <translation>nie: keine Aufgabe</translation>
    </message>
    <message>
        <source>never: no task is on</source>
        <translation>nie: keine Aufgabe ist eingeschaltet</translation>
    </message>
    <message>
        <source>no runs left</source>
        <translation>keine Läufe übrig</translation>
    </message>
    <message>
        <source>Next run: %1</source>
        <translation>Nächster Lauf: %1</translation>
    </message>
    <message>
        <source>Runs %1</source>
        <translation>Läuft %1</translation>
    </message>
    <message>
        <source>Runs when a usage or process trigger&apos;s condition is met</source>
        <translation>Läuft, wenn die Bedingung eines Auslastungs- oder Prozessauslösers erfüllt ist</translation>
    </message>
    <message>
        <source>Never runs by itself: none of its triggers is on</source>
        <translation>Läuft nie von selbst: keiner seiner Auslöser ist eingeschaltet</translation>
    </message>
    <message>
        <source>Never runs: the job has no task</source>
        <translation>Läuft nie: der Auftrag hat keine Aufgabe</translation>
    </message>
    <message>
        <source>Never runs: none of its tasks is on</source>
        <translation>Läuft nie: keine seiner Aufgaben ist eingeschaltet</translation>
    </message>
    <message>
        <source>No runs left: its triggers have used up their runs. Edit the job and apply the trigger again to give it its runs back.</source>
        <translation>Keine Läufe übrig: Seine Auslöser haben ihre Läufe aufgebraucht. Bearbeiten Sie den Auftrag und übernehmen Sie den Auslöser erneut, um ihm seine Läufe zurückzugeben.</translation>
    </message>
    <message>
        <source>No runs left: its tasks have used up their runs. Edit the job and apply the task again to give it its runs back.</source>
        <translation>Keine Läufe übrig: Seine Aufgaben haben ihre Läufe aufgebraucht. Bearbeiten Sie den Auftrag und übernehmen Sie die Aufgabe erneut, um ihr ihre Läufe zurückzugeben.</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Succeeded (exit %1)</source>
        <translation>Erfolgreich (Exit-Code %1)</translation>
    </message>
    <message>
        <source>Failed (exit %1)</source>
        <translation>Fehlgeschlagen (Exit-Code %1)</translation>
    </message>
    <message>
        <source>No result yet</source>
        <translation>Noch kein Ergebnis</translation>
    </message>
    <message>
        <source>%1 of %2 tasks succeeded</source>
        <translation>%1 von %2 Aufgaben erfolgreich</translation>
    </message>
    <message>
        <source>End %1</source>
        <translation>%1 beenden</translation>
    </message>
    <message>
        <source>Used up</source>
        <translation>Aufgebraucht</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>Deaktiviert</translation>
    </message>
    <message>
        <source>Used up: no runs left. Switch it on again to give it its runs back.</source>
        <translation>Aufgebraucht: keine Läufe übrig. Schalten Sie es wieder ein, um ihm seine Läufe zurückzugeben.</translation>
    </message>
    <message>
        <source>Enabled: double-click to switch off</source>
        <translation>Aktiviert: Doppelklick schaltet aus</translation>
    </message>
    <message>
        <source>Disabled: double-click to switch on</source>
        <translation>Deaktiviert: Doppelklick schaltet ein</translation>
    </message>
    <message>
        <source>Not running</source>
        <translation>Läuft nicht</translation>
    </message>
    <message>
        <source>used up</source>
        <translation>aufgebraucht</translation>
    </message>
    <message>
        <source>Never run</source>
        <translation>Noch nie gelaufen</translation>
    </message>
    <message>
        <source>Job</source>
        <translation>Auftrag</translation>
    </message>
    <message>
        <source>not known yet</source>
        <translation>noch nicht bekannt</translation>
    </message>
    <message>
        <source>The service has not shown when it runs next yet; it shows here once the service has worked it out.</source>
        <translation>Der Dienst hat noch nicht gemeldet, wann der Auftrag als Nächstes läuft; das erscheint hier, sobald der Dienst es ermittelt hat.</translation>
    </message>
    <message>
        <source>No runs recorded</source>
        <translation>Keine Läufe verzeichnet</translation>
    </message>
    <message>
        <source>One run recorded: it failed.</source>
        <translation>Ein Lauf verzeichnet: Er schlug fehl.</translation>
    </message>
    <message>
        <source>One run recorded: it succeeded.</source>
        <translation>Ein Lauf verzeichnet: Er war erfolgreich.</translation>
    </message>
    <message>
        <source>Last %1 runs: %2 succeeded, %3 failed; the newest failed.</source>
        <translation>Letzte %1 Läufe: %2 erfolgreich, %3 fehlgeschlagen; der neueste schlug fehl.</translation>
    </message>
    <message>
        <source>Last %1 runs: %2 succeeded, %3 failed; the newest succeeded.</source>
        <translation>Letzte %1 Läufe: %2 erfolgreich, %3 fehlgeschlagen; der neueste war erfolgreich.</translation>
    </message>
    <message>
        <source>The job&apos;s row shows how its last runs ended</source>
        <translation>Die Zeile des Auftrags zeigt, wie seine letzten Läufe endeten</translation>
    </message>
</context>
<context>
    <name>ReconnectBar</name>
    <message>
        <source>The connection to the service</source>
        <translation>Die Verbindung zum Dienst</translation>
    </message>
    <message>
        <source>Try now</source>
        <translation>Jetzt versuchen</translation>
    </message>
    <message>
        <source>Try to connect again at once</source>
        <translation>Sofort erneut verbinden</translation>
    </message>
    <message>
        <source>Stop trying</source>
        <translation>Nicht mehr versuchen</translation>
    </message>
    <message>
        <source>Stop connecting again by itself</source>
        <translation>Nicht mehr selbst neu verbinden</translation>
    </message>
</context>
<context>
    <name>RefusalText</name>
    <message>
        <source>Remote access is switched off in the server&apos;s settings. Switch it on in Server Settings, connected over the local socket on the server&apos;s computer, or there with &apos;vestrelctl settings --remote on&apos;.</source>
        <translation>Der Fernzugriff ist in den Servereinstellungen abgeschaltet. Schalten Sie ihn in den Servereinstellungen ein, verbunden über den lokalen Socket auf dem Rechner des Servers, oder dort mit &apos;vestrelctl settings --remote on&apos;.</translation>
    </message>
    <message>
        <source>The server has no password, and without one it admits no client over TCP/IP, this computer&apos;s included. Set one in Server Settings, connected over the local socket on the server&apos;s computer, or there with &apos;vestrelctl settings --password-file FILE&apos;.</source>
        <translation>Der Server hat kein Passwort, und ohne eines lässt er keinen Client über TCP/IP zu, auch nicht von diesem Rechner. Setzen Sie eines in den Servereinstellungen, verbunden über den lokalen Socket auf dem Rechner des Servers, oder dort mit &apos;vestrelctl settings --password-file DATEI&apos;.</translation>
    </message>
    <message>
        <source>Either remote access is switched off in the server&apos;s settings, or no password is set: the server admits clients from other computers only with both. Connect over the local socket on the server&apos;s computer to change them.</source>
        <translation>Entweder ist der Fernzugriff in den Servereinstellungen abgeschaltet, oder es ist kein Passwort gesetzt: Der Server lässt Clients von anderen Rechnern nur mit beidem zu. Verbinden Sie sich auf dem Rechner des Servers über den lokalen Socket, um das zu ändern.</translation>
    </message>
    <message>
        <source>Remote Access is disabled.</source>
        <translation>Der Fernzugriff ist abgeschaltet.</translation>
    </message>
    <message>
        <source>The service&apos;s local socket refused the connection.</source>
        <translation>Der lokale Socket des Dienstes hat die Verbindung abgewiesen.</translation>
    </message>
    <message>
        <source>It admits root, members of the sudo or wheel group and the user the service runs as.</source>
        <translation>Er lässt root, Mitglieder der Gruppe sudo oder wheel und den Benutzer zu, unter dem der Dienst läuft.</translation>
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
        <source>Job without a name</source>
        <translation>Auftrag ohne Namen</translation>
    </message>
    <message>
        <source>Task of an unknown kind</source>
        <translation>Aufgabe unbekannter Art</translation>
    </message>
    <message>
        <source>Runs when its job runs</source>
        <translation>Läuft, wenn ihr Auftrag läuft</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>Aktiviert</translation>
    </message>
    <message>
        <source>Running</source>
        <translation>Läuft</translation>
    </message>
    <message>
        <source>Recent runs</source>
        <translation>Letzte Läufe</translation>
    </message>
</context>
<context>
    <name>ServerSettings</name>
    <message>
        <source>Server Settings</source>
        <translation>Servereinstellungen</translation>
    </message>
    <message>
        <source>Allow Remote Access (TCP/IP)</source>
        <translation>Fernzugriff erlauben (TCP/IP)</translation>
    </message>
    <message>
        <source>Serve clients on other computers over TCP/IP; they must give the password.</source>
        <translation>Clients auf anderen Rechnern über TCP/IP bedienen; sie müssen das Passwort angeben.</translation>
    </message>
    <message>
        <source>Set Server Port</source>
        <translation>Server-Port</translation>
    </message>
    <message>
        <source>(Default: %1)</source>
        <translation>(Standard: %1)</translation>
    </message>
    <message>
        <source>Server port</source>
        <translation>Server-Port</translation>
    </message>
    <message>
        <source>The TCP port the service listens on, %1 to %2.</source>
        <translation>Der TCP-Port, auf dem der Dienst lauscht, %1 bis %2.</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Clear entries</source>
        <translation>Einträge löschen</translation>
    </message>
    <message>
        <source>Set password in order to prevent unauthorized access.</source>
        <translation>Setzen Sie ein Passwort, um unbefugten Zugriff zu verhindern.</translation>
    </message>
    <message>
        <source>Network utilization detection</source>
        <translation>Erkennung der Netzwerkauslastung</translation>
    </message>
    <message>
        <source>Bandwidth adjustment</source>
        <translation>Bandbreite</translation>
    </message>
    <message>
        <source>kbit/s</source>
        <translation>kbit/s</translation>
    </message>
    <message>
        <source>The network speed that counts as 100 % use.</source>
        <translation>Die Netzwerkgeschwindigkeit, die als 100 % Auslastung gilt.</translation>
    </message>
    <message>
        <source>Reducing the bandwidth will increase the deflection.</source>
        <translation>Eine kleinere Bandbreite vergrößert den Ausschlag.</translation>
    </message>
    <message>
        <source>The service knows no network speed; the bandwidth cannot be set.</source>
        <translation>Der Dienst kennt keine Netzwerkgeschwindigkeit; die Bandbreite lässt sich nicht einstellen.</translation>
    </message>
    <message>
        <source>Logging</source>
        <translation>Protokoll</translation>
    </message>
    <message>
        <source>Clear log file</source>
        <translation>Protokolldatei leeren</translation>
    </message>
    <message>
        <source>Empty today&apos;s event log of the service when submitting.</source>
        <translation>Beim Senden das heutige Ereignisprotokoll des Dienstes leeren.</translation>
    </message>
    <message>
        <source>Include debug info</source>
        <translation>Debug-Informationen aufnehmen</translation>
    </message>
    <message>
        <source>The service keeps no debug information.</source>
        <translation>Der Dienst führt keine Debug-Informationen.</translation>
    </message>
    <message>
        <source>Submit</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Send the changed settings to the service.</source>
        <translation>Die geänderten Einstellungen an den Dienst senden.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Close without changing anything.</source>
        <translation>Schließen, ohne etwas zu ändern.</translation>
    </message>
    <message>
        <source>Submitting will empty today&apos;s event log of the service. This cannot be undone.</source>
        <translation>Beim Senden wird das heutige Ereignisprotokoll des Dienstes geleert. Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message>
        <source>Clear the log file?</source>
        <translation>Protokolldatei leeren?</translation>
    </message>
    <message>
        <source>Remove password</source>
        <translation>Passwort entfernen</translation>
    </message>
    <message>
        <source>Remove the password?</source>
        <translation>Passwort entfernen?</translation>
    </message>
    <message>
        <source>Not connected to the service: the settings were not sent.</source>
        <translation>Keine Verbindung zum Dienst: Die Einstellungen wurden nicht gesendet.</translation>
    </message>
    <message>
        <source>Connect again and submit once more.</source>
        <translation>Verbinden Sie sich erneut und senden Sie noch einmal.</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>A password is set. Type a new one to change it; leave the field empty to keep it.</source>
        <translation>Ein Passwort ist gesetzt. Geben Sie ein neues ein, um es zu ändern; lassen Sie das Feld leer, um es zu behalten.</translation>
    </message>
    <message>
        <source>The password every TCP/IP client must give.</source>
        <translation>Das Passwort, das jeder TCP/IP-Client angeben muss.</translation>
    </message>
    <message>
        <source>unchanged (a password is set)</source>
        <translation>unverändert (ein Passwort ist gesetzt)</translation>
    </message>
    <message>
        <source>no password</source>
        <translation>kein Passwort</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>Passwort anzeigen</translation>
    </message>
    <message>
        <source>Show the password as typed</source>
        <translation>Das Passwort so anzeigen, wie es getippt wurde</translation>
    </message>
    <message>
        <source>Remove the password when submitting</source>
        <translation>Das Passwort beim Senden entfernen</translation>
    </message>
    <message>
        <source>Keep log files</source>
        <translation>Protokolldateien behalten</translation>
    </message>
    <message>
        <source>days</source>
        <translation>Tage</translation>
    </message>
    <message>
        <source>forever</source>
        <translation>für immer</translation>
    </message>
    <message>
        <source>How many days the service keeps its daily log files; older ones are removed. 0 keeps them forever.</source>
        <translation>Wie viele Tage der Dienst seine täglichen Protokolldateien behält; ältere werden entfernt. 0 behält sie für immer.</translation>
    </message>
    <message>
        <source>This service keeps every daily log file; it has no such setting.</source>
        <translation>Dieser Dienst behält jede tägliche Protokolldatei; er hat keine solche Einstellung.</translation>
    </message>
    <message>
        <source>Without a password the service refuses every TCP/IP client, this computer&apos;s own included; only the local socket still connects. Set a password to allow remote access.</source>
        <translation>Ohne Passwort weist der Dienst jeden TCP/IP-Client ab, auch den dieses Rechners; nur der lokale Socket verbindet noch. Setzen Sie ein Passwort, um den Fernzugriff zu erlauben.</translation>
    </message>
    <message>
        <source>Without a password the service refuses every TCP/IP client, this computer&apos;s own included, even with remote access allowed. Only the local socket of this computer still connects.</source>
        <translation>Ohne Passwort weist der Dienst jeden TCP/IP-Client ab, auch den dieses Rechners, selbst wenn der Fernzugriff erlaubt ist. Nur der lokale Socket dieses Rechners verbindet noch.</translation>
    </message>
    <message>
        <source>Run history</source>
        <translation>Verlauf der Läufe</translation>
    </message>
    <message>
        <source>Uses kept per job</source>
        <translation>Behaltene Läufe je Auftrag</translation>
    </message>
    <message>
        <source>How many of each job&apos;s newest uses the run history keeps, 1 to %1.</source>
        <translation>Wie viele der neuesten Läufe jedes Auftrags der Verlauf behält, 1 bis %1.</translation>
    </message>
    <message>
        <source>Keep uses for</source>
        <translation>Läufe behalten für</translation>
    </message>
    <message>
        <source>Days the run history keeps</source>
        <translation>Tage, die der Verlauf behält</translation>
    </message>
    <message>
        <source>Uses older than this many days are removed, 1 to %1.</source>
        <translation>Läufe, die älter als so viele Tage sind, werden entfernt, 1 bis %1.</translation>
    </message>
    <message>
        <source>Largest size</source>
        <translation>Höchste Größe</translation>
    </message>
    <message>
        <source>MB</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>Largest size of the run history</source>
        <translation>Höchste Größe des Verlaufs</translation>
    </message>
    <message>
        <source>Above this size the oldest uses are removed first, 1 to %1 MB.</source>
        <translation>Über dieser Größe werden die ältesten Läufe zuerst entfernt, 1 bis %1 MB.</translation>
    </message>
    <message>
        <source>Whichever bound is reached first removes the oldest uses.</source>
        <translation>Welche Grenze zuerst erreicht ist, entfernt die ältesten Läufe.</translation>
    </message>
    <message>
        <source>This service keeps no run history; a newer version of the service records every run.</source>
        <translation>Dieser Dienst führt keinen Verlauf; eine neuere Version des Dienstes hält jeden Lauf fest.</translation>
    </message>
</context>
<context>
    <name>SessionCare</name>
    <message>
        <source>The open job has changes that were not submitted. Quit and discard them?</source>
        <translation>Der offene Auftrag hat nicht gesendete Änderungen. Beenden und sie verwerfen?</translation>
    </message>
</context>
<context>
    <name>SessionKeeper</name>
    <message>
        <source>Not connected: the service turned the new connection away. Connect again to sign in.</source>
        <translation>Nicht verbunden: Der Dienst hat die neue Verbindung abgewiesen. Verbinden Sie sich erneut, um sich anzumelden.</translation>
    </message>
    <message>
        <source>Connection lost; trying to connect again (attempt %1)</source>
        <translation>Verbindung verloren; neuer Verbindungsversuch (Versuch %1)</translation>
    </message>
    <message>
        <source>Connection lost; trying again in %1 s (attempt %2)</source>
        <translation>Verbindung verloren; neuer Versuch in %1 s (Versuch %2)</translation>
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
    <name>UsePeriodBox</name>
    <message>
        <source>Number of uses</source>
        <translation>Anzahl der Verwendungen</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>Expire</source>
        <translation>Ablauf</translation>
    </message>
    <message>
        <source>%1 time</source>
        <translation>%1 (Uhrzeit)</translation>
    </message>
    <message>
        <source>%1 date</source>
        <translation>%1 (Datum)</translation>
    </message>
    <message>
        <source>Expire must come after Start.</source>
        <translation>Der Ablauf muss nach dem Beginn liegen.</translation>
    </message>
    <message>
        <source>Delay between re-use</source>
        <translation>Pause bis zur nächsten Verwendung</translation>
    </message>
    <message>
        <source>No pause</source>
        <translation>Keine Pause</translation>
    </message>
    <message>
        <source>Number of uses: every time, or how many times</source>
        <translation>Anzahl der Verwendungen: jedes Mal oder wie oft</translation>
    </message>
    <message>
        <source>Only a trigger that runs more than once pauses between runs.</source>
        <translation>Nur ein Auslöser, der mehr als einmal läuft, pausiert zwischen den Läufen.</translation>
    </message>
    <message>
        <source>Unit of the delay between re-use</source>
        <translation>Einheit der Pause zwischen den Verwendungen</translation>
    </message>
    <message>
        <source>%1 was loaded as %2 and is shown as 1.</source>
        <translation>%1 wurde als %2 geladen und wird als 1 angezeigt.</translation>
    </message>
</context>
<context>
    <name>UseTableModel</name>
    <message>
        <source>Start</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>Ergebnis</translation>
    </message>
    <message>
        <source>The exit code, or the signal that ended the program</source>
        <translation>Der Exit-Code oder das Signal, das das Programm beendete</translation>
    </message>
    <message>
        <source>Exit code</source>
        <translation>Exit-Code</translation>
    </message>
    <message>
        <source>Why the use ended, when it was no normal end</source>
        <translation>Warum der Lauf endete, wenn es kein normales Ende war</translation>
    </message>
    <message>
        <source>Reason</source>
        <translation>Grund</translation>
    </message>
    <message>
        <source>Started by</source>
        <translation>Gestartet durch</translation>
    </message>
    <message>
        <source>The first line the use wrote</source>
        <translation>Die erste Zeile, die der Lauf ausgab</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
</context>
<context>
    <name>UseText</name>
    <message>
        <source>running</source>
        <translation>läuft</translation>
    </message>
    <message>
        <source>succeeded</source>
        <translation>erfolgreich</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>unterbrochen</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>signal %1 (%2)</source>
        <translation>Signal %1 (%2)</translation>
    </message>
    <message>
        <source>signal %1</source>
        <translation>Signal %1</translation>
    </message>
    <message>
        <source>time limit</source>
        <translation>Zeitgrenze</translation>
    </message>
    <message>
        <source>service stopped</source>
        <translation>Dienst beendet</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>interrupted by a crash</source>
        <translation>durch einen Absturz unterbrochen</translation>
    </message>
    <message>
        <source>task removed while running</source>
        <translation>Aufgabe während des Laufs entfernt</translation>
    </message>
    <message>
        <source>could not start: %1</source>
        <translation>konnte nicht starten: %1</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 min %2 s</translation>
    </message>
    <message>
        <source>%1 h %2 min</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 #%2</source>
        <translation>%1 Nr. %2</translation>
    </message>
    <message>
        <source>Start by %1</source>
        <translation>Start durch %1</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>… %1 bytes left out …</source>
        <translation>… %1 Bytes ausgelassen …</translation>
    </message>
</context>
<context>
    <name>UsesSpinBox</name>
    <message>
        <source>Runs: every time</source>
        <translation>Läuft: jedes Mal</translation>
    </message>
    <message>
        <source>Runs: 1 time</source>
        <translation>Läuft: 1 Mal</translation>
    </message>
    <message>
        <source>Runs: %1 times</source>
        <translation>Läuft: %1 Mal</translation>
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
<context>
    <name>VersionCheck</name>
    <message>
        <source>The update address is not an https address.</source>
        <translation>Die Update-Adresse ist keine https-Adresse.</translation>
    </message>
    <message>
        <source>No answer within %1 seconds</source>
        <translation>Keine Antwort innerhalb von %1 Sekunden</translation>
    </message>
    <message>
        <source>Data transmission failure</source>
        <translation>Fehler bei der Datenübertragung</translation>
    </message>
    <message>
        <source>Version check failed</source>
        <translation>Versionsprüfung fehlgeschlagen</translation>
    </message>
    <message>
        <source>Error connecting to server.</source>
        <translation>Fehler beim Verbinden mit dem Server.</translation>
    </message>
    <message>
        <source>This build has no update address: there is nothing to ask.</source>
        <translation>Diese Ausgabe hat keine Update-Adresse: Es gibt niemanden zu fragen.</translation>
    </message>
    <message>
        <source>You are using the latest version.</source>
        <translation>Sie verwenden die neueste Version.</translation>
    </message>
    <message>
        <source>New version %1 available.</source>
        <translation>Neue Version %1 verfügbar.</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>What&apos;s new</source>
        <translation>Was ist neu</translation>
    </message>
</context>
<context>
    <name>WindowLook</name>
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
</TS>
