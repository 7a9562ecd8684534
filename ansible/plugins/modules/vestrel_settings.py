#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 Lumenfold

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: vestrel_settings
short_description: Keeps the settings of a Vestrel Pro service as the play says
version_added: 1.2.0
description:
  - Sets the settings of a running C(VSLProSvc) service on the managed machine through
    C(vestrelctl settings) on that machine. Settings the task does not name stay as they are.
  - Reads the settings first (C(vestrelctl settings --json)) and changes only those that
    differ, so a second run of the same play changes nothing.
  - The module file needs nothing else of the collection, so pointing C(ANSIBLE_LIBRARY)
    at the collection's C(plugins/modules) folder works without installing the collection.
author:
  - Lumenfold
requirements:
  - C(vestrelctl) on the managed machine, of a version that knows C(settings --json)
  - a running C(VSLProSvc) on the managed machine, whose local socket the remote user may use
attributes:
  check_mode:
    support: full
    description: Nothing is changed; C(changed) says whether something would change.
  diff_mode:
    support: full
    description: The settings before and after (whether a password is set, never the password).
options:
  port:
    description: The TCP port the service listens on, 1025 to 65535.
    type: int
  remote:
    description: Whether the service serves TCP clients.
    type: bool
  bandwidth:
    description:
      - The network bandwidth in kbit/s that counts as 100 % network use, 56 or more.
      - A service without a network probe has no use for it; the module then warns and
        leaves it.
    type: int
  keep_logs:
    description: Days the event log's day files are kept; C(0) keeps every day file.
    type: int
  history_uses:
    description: The newest uses of each job that the run history keeps.
    type: int
  history_days:
    description: Days the run history keeps a use.
    type: int
  history_mb:
    description: Megabytes the run history is kept within, the oldest uses going first.
    type: int
  metrics_file:
    description:
      - The absolute path of the file the service writes its metrics to, in the text format
        of node_exporter's textfile collector. An empty text turns the metrics file off.
    type: str
  password:
    description:
      - The password TCP clients must give. An empty text removes the password.
      - The service tells only whether a password is set, never which, so whether this
        password is new cannot be known; I(update_password) decides when it is sent.
    type: str
  update_password:
    description:
      - C(when_unset) sets I(password) only when the service has none (and removes the
        password, for an empty I(password), only when one is set), so a second run changes nothing.
      - C(always) sends I(password) on every run, which is then always reported as a change.
    type: str
    choices: [when_unset, always]
    default: when_unset
  wait:
    description:
      - The service serves one client at a time. While another client (for example an open
        desktop client) holds it, try again until this many seconds have passed.
      - C(0) fails at once when the service is taken.
    type: int
    default: 10
  vestrelctl:
    description:
      - The path of C(vestrelctl) on the managed machine.
      - Found on C(PATH) when not given.
    type: path
  runtime_dir:
    description:
      - The service's runtime folder, which holds its local socket (C(VSLPRO_RUNTIME_DIR)
        for C(vestrelctl)).
      - When not given, C(vestrelctl) finds the service as it does from a shell, honouring
        C(VSLPRO_RUNTIME_DIR) of the module's environment.
    type: path
notes:
  - A new I(port) takes effect for TCP clients; the module itself uses the local socket.
seealso:
  - module: vestrel.pro.vestrel_job
'''

EXAMPLES = r'''
- name: Keep a week of run history and write metrics for node_exporter
  vestrel.pro.vestrel_settings:
    history_days: 7
    metrics_file: /var/lib/prometheus/node-exporter/vestrel.prom

- name: Serve the desktop clients of the office, with a password from the vault
  vestrel.pro.vestrel_settings:
    remote: true
    password: "{{ vault_vestrel_password }}"

- name: Turn the metrics file off
  vestrel.pro.vestrel_settings:
    metrics_file: ""
'''

RETURN = r'''
settings:
  description: The service's settings after the task (in check mode, as they would be).
  returned: success
  type: dict
  sample:
    port: 54210
    remote: false
    bandwidth: 100000
    passwordSet: false
    keepLogs: 90
    historyUses: 100
    historyDays: 90
    historyMb: 200
    metricsFile: ""
changed_settings:
  description: The names of the settings that were changed (or would be, in check mode).
  returned: success
  type: list
  elements: str
  sample: [historyDays, metricsFile]
'''

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_text

EXIT_NO_SERVICE = 3
EXIT_OCCUPIED = 4
EXIT_TOO_OLD = 10

# Each option: the key of `vestrelctl settings --json` and the command-line option that sets it.
SETTINGS = (
    ('port', 'port', '--port'),
    ('remote', 'remote', '--remote'),
    ('bandwidth', 'bandwidth', '--bandwidth'),
    ('keep_logs', 'keepLogs', '--keep-logs'),
    ('history_uses', 'historyUses', '--history-uses'),
    ('history_days', 'historyDays', '--history-days'),
    ('history_mb', 'historyMb', '--history-mb'),
    ('metrics_file', 'metricsFile', '--metrics-file'),
)


class Ctl(object):
    """vestrelctl on this machine, reaching the service the options name."""

    def __init__(self, module):
        self.module = module
        path = module.params['vestrelctl']
        if path:
            if not os.access(path, os.X_OK):
                module.fail_json(msg='vestrelctl is not an executable file: %s' % path)
            self.path = path
        else:
            self.path = module.get_bin_path('vestrelctl', required=True)
        self.env = {}
        if module.params['runtime_dir']:
            self.env['VSLPRO_RUNTIME_DIR'] = module.params['runtime_dir']
        self.wait = max(0, module.params['wait'])

    def run(self, args, data=None):
        command = [self.path] + args + ['--wait', str(self.wait)]
        rc, out, err = self.module.run_command(command, data=data, binary_data=True, environ_update=self.env)
        return rc, to_text(out), to_text(err)

    def fail(self, command, rc, err, **extra):
        """Fails the task with what vestrelctl said, and what to do about it where that is known."""
        message = err.strip() or 'vestrelctl %s ended with exit code %d' % (command, rc)
        if rc == EXIT_OCCUPIED:
            message += ' (another client holds the service; raise wait to wait longer for it)'
        elif rc == EXIT_NO_SERVICE:
            message += ' (is VSLProSvc running, and is runtime_dir right?)'
        elif rc == EXIT_TOO_OLD:
            message += ' (the service is older than vestrelctl; update it)'
        self.module.fail_json(msg=message, rc=rc, stderr=err, **extra)


def current_settings(module, ctl):
    rc, out, err = ctl.run(['settings', '--json'])
    if rc != 0:
        ctl.fail('settings', rc, err)
    try:
        settings = json.loads(out)
    except ValueError:
        settings = None
    if not isinstance(settings, dict):
        module.fail_json(msg='vestrelctl settings --json printed no settings; is vestrelctl too old?', stdout=out)
    return settings


def wanted_changes(module, before):
    """The settings to change (JSON key to new value) and the command-line options that change them."""
    params = module.params
    changes = {}
    args = []
    for option, key, flag in SETTINGS:
        wanted = params[option]
        if wanted is None:
            continue
        if key not in before or before[key] is None:
            if option == 'bandwidth':
                module.warn('the service has no network probe: bandwidth is left as it is')
                continue
            module.fail_json(msg='the service has no setting %s (is it older than vestrelctl?)' % option)
        if before[key] == wanted:
            continue
        changes[key] = wanted
        if option == 'remote':
            args += [flag, 'on' if wanted else 'off']
        else:
            args += [flag, str(wanted)]

    password = params['password']
    if password is not None:
        is_set = bool(before.get('passwordSet'))
        if params['update_password'] == 'always' or is_set != bool(password):
            changes['passwordSet'] = bool(password)
            args += ['--password-file', '-']
    return changes, args


def main():
    module = AnsibleModule(
        argument_spec=dict(
            port=dict(type='int'),
            remote=dict(type='bool'),
            bandwidth=dict(type='int'),
            keep_logs=dict(type='int'),
            history_uses=dict(type='int'),
            history_days=dict(type='int'),
            history_mb=dict(type='int'),
            metrics_file=dict(type='str'),
            password=dict(type='str', no_log=True),
            update_password=dict(type='str', default='when_unset', choices=['when_unset', 'always'],
                                 no_log=False),
            wait=dict(type='int', default=10),
            vestrelctl=dict(type='path'),
            runtime_dir=dict(type='path'),
        ),
        supports_check_mode=True,
    )
    metrics_file = module.params['metrics_file']
    if metrics_file and not os.path.isabs(metrics_file):
        module.fail_json(msg='metrics_file must be an absolute path: %s' % metrics_file)

    ctl = Ctl(module)
    before = current_settings(module, ctl)
    changes, args = wanted_changes(module, before)
    after = dict(before)
    after.update(changes)

    if changes and not module.check_mode:
        # The password goes on standard input, never on a command line others can read.
        # An empty password is an empty first line, which removes it.
        data = module.params['password'] + '\n' if '--password-file' in args else None
        rc, out, err = ctl.run(['settings'] + args, data=data)
        if rc != 0:
            ctl.fail('settings', rc, err)

    result = dict(changed=bool(changes), settings=after, changed_settings=sorted(changes))
    if module._diff and changes:
        result['diff'] = dict(before=before, after=after, before_header='service settings',
                              after_header='service settings')
    module.exit_json(**result)


if __name__ == '__main__':
    main()
