#!/usr/bin/env python3
"""The Ansible collection under ansible/, driven by the real ansible-playbook against two real
services on this machine (ansible_connection: local, one runtime folder each).

The collection is built and installed into a throwaway folder with ansible-galaxy, as a user
would; the bare modules are reached through ANSIBLE_LIBRARY as well. Each playbook run must
report as changed exactly what it changed (the play recap), and what the services hold
afterwards is read back with vestrelctl. Everything lives in one temporary folder; the
services are ended with SIGTERM, or SIGKILL when that does not work in time.

Exit code 77 (skipped) only when ansible-playbook is not installed.
"""

import argparse
import glob
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
SKIPPED = 77
START_TIMEOUT_S = 60  # generous: under the sanitizers a service starts slowly
STOP_TIMEOUT_S = 15
PLAYBOOK_TIMEOUT_S = 240


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(('0.0.0.0', 0))
        return probe.getsockname()[1]


class Service:
    """A real VSLProSvc in the foreground with its own data folder, runtime folder and port."""

    def __init__(self, binary, ctl, root, name):
        self.binary = binary
        self.ctl_path = ctl
        self.name = name
        self.folder = os.path.join(root, name)
        self.data_dir = os.path.join(self.folder, 'data')
        self.runtime_dir = os.path.join(self.folder, 'run')
        os.makedirs(self.data_dir, mode=0o700)
        with open(os.path.join(self.data_dir, 'settings.xml'), 'w') as settings:
            settings.write('<Settings Version="1.2.0.9">\n <PortTCP>%d</PortTCP>\n</Settings>\n' % free_port())
        self.process = None
        self.output = []
        self.listening = threading.Event()

    def environment(self):
        env = dict(os.environ)
        env.update(VSLPRO_DATA_DIR=self.data_dir, VSLPRO_RUNTIME_DIR=self.runtime_dir, USER='e2e',
                   # Records for the journal go to a socket nobody listens on, never to the machine's journal.
                   VSLPRO_JOURNAL_SOCKET=os.path.join(self.folder, 'journal'))
        env.pop('INVOCATION_ID', None)
        return env

    def start(self):
        self.process = subprocess.Popen([self.binary, '-f'], env=self.environment(), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        errors='replace')
        threading.Thread(target=self._read, daemon=True).start()
        check(self.listening.wait(START_TIMEOUT_S) and self.process.poll() is None,
              'service %s did not start listening:\n%s' % (self.name, ''.join(self.output)))

    def _read(self):
        for line in self.process.stdout:
            self.output.append(line)
            text = ''.join(self.output)
            if 'Listening on local socket' in text and 'Listening on TCP port' in text:
                self.listening.set()

    def stop(self):
        if self.process is None or self.process.poll() is not None:
            return
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(STOP_TIMEOUT_S)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(STOP_TIMEOUT_S)

    def hold_slot(self):
        """Connects as a client that has said who it is and been taken in, as an open desktop
        client is: the service is busy for everyone else until the socket is closed."""
        def frame(message):
            body = message.encode('utf-16-be')
            return struct.pack('>HI', 4 + len(body), len(body)) + body

        taken = "Type='Settings'".encode('utf-16-be')
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            holder.settimeout(5)
            answer = b''
            try:
                holder.connect(os.path.join(self.runtime_dir, 'vslpro_srv'))
                holder.sendall(frame("<Request Type='ClientInfo' User='holder' Host='desk' Program='Holder'/>")
                               + frame("<Request Type='Settings'/>"))
                while taken not in answer:
                    chunk = holder.recv(65536)
                    if not chunk:
                        break
                    answer += chunk
            except OSError:
                pass
            if taken in answer:
                return holder
            # The client before was still on its way out, and the service said it is busy.
            holder.close()
            time.sleep(0.1)
        raise Failure('%s: could not take the client slot' % self.name)

    def ctl(self, *args):
        env = self.environment()
        env.pop('VSLPRO_DATA_DIR')
        done = subprocess.run([self.ctl_path] + list(args), env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def job(self, name):
        """The job document the service holds for name, as a tree; None when there is no such job."""
        code, out, err = self.ctl('show', name, '--by-name')
        if code == 7:
            return None
        check(code == 0, '%s: vestrelctl show %s: exit %d: %s' % (self.name, name, code, err))
        return ElementTree.fromstring(out)

    def job_names(self):
        code, out, err = self.ctl('status', '--xml')
        check(code == 0, '%s: vestrelctl status: exit %d: %s' % (self.name, code, err))
        return sorted(re.findall(r'<Job [^>]*Name="([^"]*)"', out))

    def settings_text(self):
        code, out, err = self.ctl('settings')
        check(code == 0, '%s: vestrelctl settings: exit %d: %s' % (self.name, code, err))
        return out


class Ansible:
    """ansible-playbook and its kin with a configuration of the test's own: nothing of the
    caller's (ansible.cfg, ~/.ansible, collections) counts, nothing is left behind."""

    def __init__(self, root, collections, library, ctl_dir):
        self.root = root
        home = os.path.join(root, 'home')
        os.makedirs(home)
        config = os.path.join(root, 'ansible.cfg')
        with open(config, 'w') as handle:
            handle.write('[defaults]\n')
        self.env = dict(os.environ)
        for key in list(self.env):
            if key.startswith('ANSIBLE_'):
                del self.env[key]
        self.env.update(
            HOME=home, LC_ALL='C.UTF-8', ANSIBLE_CONFIG=config,
            ANSIBLE_COLLECTIONS_PATH=collections, ANSIBLE_LIBRARY=library,
            ANSIBLE_LOCAL_TEMP=os.path.join(root, 'ansible-local'),
            ANSIBLE_REMOTE_TEMP=os.path.join(root, 'ansible-remote'),
            ANSIBLE_NOCOLOR='1', ANSIBLE_RETRY_FILES_ENABLED='0', ANSIBLE_STDOUT_CALLBACK='default',
            ANSIBLE_DEPRECATION_WARNINGS='0',
            # vestrelctl found on PATH where a task does not name it.
            PATH=ctl_dir + os.pathsep + os.environ.get('PATH', '/usr/bin:/bin'))
        self.runs = 0

    def run(self, *args, expect_code=0):
        started = time.monotonic()
        done = subprocess.run(list(args), env=self.env, cwd=self.root, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=PLAYBOOK_TIMEOUT_S)
        self.runs += 1
        print('$ %s  (%.1f s, exit %d)' % (' '.join(args), time.monotonic() - started, done.returncode))
        check(done.returncode == expect_code, '%s exited %d, not %d:\n%s\n%s'
              % (args[0], done.returncode, expect_code, done.stdout, done.stderr))
        return done.stdout

    def playbook(self, inventory, playbook, *options):
        """Runs the playbook and returns its output and the recap's counts per host."""
        out = self.run('ansible-playbook', '-i', inventory, playbook, *options)
        recap = {}
        for host, counts in re.findall(r'^(\S+)\s+:\s+(ok=.*)$', out, re.MULTILINE):
            recap[host] = {key: int(value) for key, value in re.findall(r'(\w+)=(\d+)', counts)}
        check(recap, 'no play recap in:\n' + out)
        return out, recap


def expect_recap(recap, out, changed, failed=0):
    for host, counts in sorted(recap.items()):
        check(counts['changed'] == changed and counts['failed'] == failed and counts['unreachable'] == 0,
              'host %s: changed=%d failed=%d, expected changed=%d failed=%d:\n%s'
              % (host, counts['changed'], counts['failed'], changed, failed, out))


def text_of(job, path):
    element = job.find(path)
    return None if element is None else (element.text or '').strip()


def history_days(service):
    """The days of run history the service keeps, as vestrelctl settings words it for people."""
    found = re.search(r'^Run history:.*, (\d+) days,', service.settings_text(), re.MULTILINE)
    return int(found.group(1)) if found else None


def test_doc(ansible, modules):
    """ansible-doc shows each module's documentation, examples and return values."""
    out = ansible.run('ansible-doc', '-M', modules, 'vestrel_job', 'vestrel_settings')
    for expected in ('VESTREL_JOB', 'VESTREL_SETTINGS', 'EXAMPLES:', 'RETURN VALUES:', 'runtime_dir',
                     'update_password', 'check_mode', 'diff_mode'):
        check(expected.lower() in out.lower(), 'ansible-doc does not show %r:\n%s' % (expected, out))
    # The installed collection shows the same, by its full names.
    out = ansible.run('ansible-doc', 'vestrel.pro.vestrel_job')
    check('vestrel.pro.vestrel_job' in out.lower() and 'EXAMPLES:' in out, out)


def test_converge(ansible, services, inventory):
    playbook = os.path.join(HERE, 'playbooks', 'converge.yml')

    # Everything new on both: two jobs and the settings.
    out, recap = ansible.playbook(inventory, playbook)
    expect_recap(recap, out, changed=3)
    check('Pass phrase' not in out, 'the password is in the output:\n' + out)
    for service in services:
        check(service.job_names() == ['Backup', 'Clean temp'], '%s holds %s' % (service.name, service.job_names()))
        backup = service.job('Backup')
        check(text_of(backup, 'TaskList/Task/Args') == 'first', 'Backup is not the first version')
        check(text_of(backup, 'Main/Enabled') == 'true', 'Backup is not enabled')
        check(text_of(service.job('Clean temp'), 'Main/Enabled') == 'false', 'Clean temp is enabled')
        check(history_days(service) == 7 and re.search(r'^Logs kept:\s+30 days$', service.settings_text(), re.M)
              and re.search(r'^Password:\s+set$', service.settings_text(), re.M),
              '%s: settings not taken:\n%s' % (service.name, service.settings_text()))

    # The same play again changes nothing.
    out, recap = ansible.playbook(inventory, playbook)
    expect_recap(recap, out, changed=0)

    # A changed document, a job to remove and a new setting in check mode: reported, not done.
    changes = ['-e', 'backup_version=2', '-e', 'clean_state=absent', '-e', 'history_days=9', '-e', 'password=']
    before = {service.name: (service.job_names(), service.settings_text()) for service in services}
    out, recap = ansible.playbook(inventory, playbook, '--check', '--diff', *changes)
    expect_recap(recap, out, changed=3)
    check(re.search(r'^-.*<Args>first</Args>', out, re.MULTILINE)
          and re.search(r'^\+.*<Args>second</Args>', out, re.MULTILINE),
          'no diff of the replaced job in:\n' + out)
    check('"historyDays": 9' in out, 'no diff of the settings in:\n' + out)
    for service in services:
        check((service.job_names(), service.settings_text()) == before[service.name],
              '%s changed in check mode' % service.name)
        check(text_of(service.job('Backup'), 'TaskList/Task/Args') == 'first', 'Backup replaced in check mode')

    # The same for real, and the job disabled by its flag alone.
    out, recap = ansible.playbook(inventory, playbook, '-e', 'backup_enabled=false', *changes)
    expect_recap(recap, out, changed=4)
    for service in services:
        check(service.job_names() == ['Backup'], '%s holds %s' % (service.name, service.job_names()))
        backup = service.job('Backup')
        check(text_of(backup, 'TaskList/Task/Args') == 'second', 'Backup was not replaced')
        check(text_of(backup, 'Main/Enabled') == 'false', 'Backup was not disabled')
        check(history_days(service) == 9 and re.search(r'^Password:\s+not set$', service.settings_text(), re.M),
              '%s: settings not taken:\n%s' % (service.name, service.settings_text()))


def test_occupied(ansible, services, inventory, root):
    """While another client holds the service, wait=0 fails at once and a longer wait gets through."""
    service = services[0]
    marker = os.path.join(root, 'let-go')
    holder = service.hold_slot()
    try:
        run = subprocess.Popen(['ansible-playbook', '-i', inventory, os.path.join(HERE, 'playbooks', 'occupied.yml'),
                                '-e', 'marker=' + marker], env=ansible.env, cwd=root, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + PLAYBOOK_TIMEOUT_S
        while not os.path.exists(marker) and run.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        # Time for the waiting task to start and be turned away at least once.
        time.sleep(2)
    finally:
        holder.close()
    out, _ = run.communicate(timeout=PLAYBOOK_TIMEOUT_S)
    print('$ ansible-playbook occupied.yml  (exit %d)' % run.returncode)
    check(run.returncode == 0, 'occupied.yml failed:\n' + out)
    check(service.job('Backup') is None, 'Backup was not removed after the wait')


def test_example(ansible, services, root):
    """The collection's example playbook, as the README shows it, with vestrelctl from PATH and
    each service found through VSLPRO_RUNTIME_DIR of the module's environment."""
    examples = os.path.join(ansible.collection_source, 'examples')
    with open(os.path.join(examples, 'site.yml')) as handle:
        playbook = handle.read()
    with open(os.path.join(ansible.collection_source, os.pardir, 'README.md')) as handle:
        readme = handle.read()
    section = re.search(r'^## Many machines$(.*?)(?=^## |\Z)', readme, re.MULTILINE | re.DOTALL)
    if section:
        # The README quotes the playbook as a code block: this run is the README's too.
        quoted = ''.join('    ' + line if line.strip() else line for line in playbook.splitlines(True))
        check(quoted in section.group(1), "README.md's Many machines section does not quote "
              'ansible/examples/site.yml as it is:\n' + playbook)
    else:
        print('note: README.md has no Many machines section yet')
    hosts = []
    for service in services:
        # The managed machine's environment, as a login there would set it.
        python = os.path.join(service.folder, 'python')
        with open(python, 'w') as handle:
            handle.write('#!/bin/sh\nVSLPRO_RUNTIME_DIR=%s exec %s "$@"\n' % (service.runtime_dir, sys.executable))
        os.chmod(python, 0o755)
        hosts.append('    %s:\n      ansible_python_interpreter: %s\n' % (service.name, python))
    inventory = os.path.join(root, 'example-inventory.yml')
    with open(inventory, 'w') as handle:
        handle.write('all:\n  vars:\n    ansible_connection: local\n  children:\n    schedulers:\n      hosts:\n')
        handle.write(''.join('  ' * 2 + line for host in hosts for line in host.splitlines(True)))
    metrics = os.path.join(root, 'metrics.prom')
    run = [inventory, os.path.join(examples, 'site.yml'), '-e', 'metrics_file=' + metrics]
    out, recap = ansible.playbook(*run)
    expect_recap(recap, out, changed=2)
    out, recap = ansible.playbook(*run)
    expect_recap(recap, out, changed=0)
    names = sorted(ElementTree.parse(path).getroot().get('Name') for path in glob.glob(examples + '/jobs/*.xml'))
    for service in services:
        check(set(names) <= set(service.job_names()), '%s holds %s, not %s' % (service.name, service.job_names(), names))
        check(re.search(r'^Metrics file:\s+%s$' % re.escape(metrics), service.settings_text(), re.MULTILINE),
              '%s: metrics file not set:\n%s' % (service.name, service.settings_text()))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--service', required=True)
    parser.add_argument('--ctl', required=True)
    parser.add_argument('--collection', required=True, help='the collection source folder (ansible/)')
    options = parser.parse_args()
    for name in ('service', 'ctl', 'collection'):
        setattr(options, name, os.path.abspath(getattr(options, name)))

    missing = [tool for tool in ('ansible-playbook', 'ansible-doc', 'ansible-galaxy') if not shutil.which(tool)]
    if missing:
        print('skipped: %s not installed (Debian package ansible-core)' % ', '.join(missing))
        return SKIPPED

    root = tempfile.mkdtemp(prefix='vsl-ansible.')
    services = []
    try:
        collections = os.path.join(root, 'collections')
        modules = os.path.join(options.collection, 'plugins', 'modules')
        ansible = Ansible(root, collections, modules, os.path.dirname(options.ctl))
        ansible.collection_source = options.collection
        # Built and installed as a user would, which also checks galaxy.yml.
        ansible.run('ansible-galaxy', 'collection', 'build', options.collection, '--output-path',
                    os.path.join(root, 'dist'))
        tarball = glob.glob(os.path.join(root, 'dist', 'vestrel-pro-*.tar.gz'))
        check(len(tarball) == 1, 'ansible-galaxy built %s' % tarball)
        ansible.run('ansible-galaxy', 'collection', 'install', '--offline', tarball[0], '-p', collections)

        test_doc(ansible, modules)

        for name in ('one', 'two'):
            services.append(Service(options.service, options.ctl, root, name))
            services[-1].start()
        inventory = os.path.join(root, 'inventory.yml')
        with open(inventory, 'w') as handle:
            handle.write('all:\n  vars:\n    ansible_connection: local\n'
                         '    ansible_python_interpreter: "{{ ansible_playbook_python }}"\n'
                         '    vestrelctl: %s\n  hosts:\n' % options.ctl)
            for service in services:
                handle.write('    %s:\n      runtime_dir: %s\n' % (service.name, service.runtime_dir))

        test_converge(ansible, services, inventory)
        test_occupied(ansible, services, inventory, root)
        test_example(ansible, services, root)
        print('ok: %d runs of ansible tools' % ansible.runs)
        return 0
    except (Failure, subprocess.TimeoutExpired) as failure:
        print('FAIL: %s' % failure)
        for service in services:
            print('--- output of service %s:\n%s' % (service.name, ''.join(service.output)))
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        for service in services:
            service.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
