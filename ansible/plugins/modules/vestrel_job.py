#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: 2026 Lumenfold

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: vestrel_job
short_description: Keeps one job of a Vestrel Pro service as a job document says
version_added: 1.2.0
description:
  - Makes the job of a running C(VSLProSvc) service on the managed machine match a job
    document, or removes the job.
  - Works through C(vestrelctl) on the managed machine. A present job is handed to
    C(vestrelctl apply), which creates a missing job, replaces a changed one and leaves an
    identical one alone, so its countdowns and counters keep running. Documents are
    compared without their run-time fields (last run, uses left, last trigger event,
    last exit code) and without regard to formatting.
  - A document that fails the service's job checks changes nothing; the task fails with
    the checks' messages, as C(vestrelctl check) words them.
  - The module file needs nothing else of the collection, so pointing C(ANSIBLE_LIBRARY)
    at the collection's C(plugins/modules) folder works without installing the collection.
    Used so, without the collection's action plugin, I(src) is read on the managed machine.
author:
  - Lumenfold
requirements:
  - C(vestrelctl) on the managed machine, of a version that knows C(apply)
  - a running C(VSLProSvc) on the managed machine, whose local socket the remote user may use
attributes:
  check_mode:
    support: full
    description: Nothing is changed; C(changed) says whether something would change.
  diff_mode:
    support: full
    description: The change as a unified diff of the job documents, without their run-time fields.
options:
  name:
    description:
      - The job's name, which is its identity on the service.
      - With a document (I(src) or I(content)) the document's C(Name) attribute is set to
        I(name) before it is applied, so one document can serve as several jobs.
        Without I(name) the document's own C(Name) is used.
      - Required with I(state=absent) and when neither I(src) nor I(content) is given.
    type: str
  state:
    description:
      - C(present) makes the job match the document (creating or replacing it).
      - C(absent) removes the job when it exists.
    type: str
    choices: [present, absent]
    default: present
  src:
    description:
      - A job document file, as C(vestrelctl export) writes it or C(vestrelctl create)
        accepts it.
      - With the collection installed, the file is on the controller (looked up in the
        role's or playbook's C(files) folder like the C(copy) module's I(src), and may be
        encrypted with ansible-vault). With the module alone through C(ANSIBLE_LIBRARY), the
        path is on the managed machine.
      - Mutually exclusive with I(content).
    type: path
  content:
    description:
      - The job document itself.
      - Mutually exclusive with I(src).
    type: str
  enabled:
    description:
      - Whether the job is enabled (its triggers fire). Set in the document's C(Main)
        before it is applied, so the document and the flag take effect in one change.
      - Without I(src) and I(content), the job must exist; only its flag is changed.
      - When not given, the document decides.
    type: bool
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
        C(VSLPRO_RUNTIME_DIR) of the module's environment (the default for a service under
        systemd is C(/run/vslpro)).
    type: path
notes:
  - Jobs the play does not name are left alone; C(vestrelctl apply --prune) with a folder of
    documents removes the others.
  - A replaced job starts afresh, as after C(vestrelctl replace); its countdowns run from now.
seealso:
  - module: vestrel.pro.vestrel_settings
'''

EXAMPLES = r'''
- name: Nightly backup job from a document in the playbook's files folder
  vestrel.pro.vestrel_job:
    name: Nightly backup
    src: jobs/nightly-backup.xml

- name: Every job document of a folder, each under the name it holds
  vestrel.pro.vestrel_job:
    src: "{{ item }}"
  loop: "{{ query('fileglob', 'jobs/*.xml') }}"

- name: A job written in the play, disabled for now
  vestrel.pro.vestrel_job:
    name: Clean temp
    enabled: false
    content: |
      <Job Name="Clean temp">
       <Main><RunTasksInOrder>true</RunTasksInOrder></Main>
       <TriggerList>
        <Trigger Type="ScheduleTime">
         <Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>
         <Mode>0</Mode><Time>03:00:00</Time><Day1>true</Day1><Day4>true</Day4>
        </Trigger>
       </TriggerList>
       <TaskList>
        <Task Type="RunProgram">
         <Enabled>true</Enabled><UnlimitedUse>true</UnlimitedUse>
         <Path>/usr/bin/find</Path><Args>/var/tmp -mtime +7 -delete</Args>
        </Task>
       </TaskList>
      </Job>

- name: Disable a job that exists, leaving the rest of it as it is
  vestrel.pro.vestrel_job:
    name: Nightly backup
    enabled: false

- name: Remove a job, waiting up to a minute for an open desktop client to let go
  vestrel.pro.vestrel_job:
    name: Old job
    state: absent
    wait: 60
'''

RETURN = r'''
name:
  description: The job's name on the service.
  returned: always
  type: str
  sample: Nightly backup
action:
  description:
    - What was done to the job (in check mode, what would be done).
    - C(create), C(replace) or C(unchanged) for I(state=present); C(remove) or C(none)
      for I(state=absent).
  returned: always
  type: str
  sample: replace
errors:
  description:
    - The job checks' messages when the document was refused.
  returned: failure
  type: list
  elements: str
  sample: ["jobs/backup.xml:7: error: `Dayz`: unknown field of Countdown, did you mean `Days`?"]
diff:
  description: The change as a unified diff of the documents (diff mode only).
  returned: changed and in diff mode
  type: dict
'''

import json
import os
import shutil
import tempfile
import xml.etree.ElementTree as ElementTree

from ansible.module_utils.basic import AnsibleModule
from ansible.module_utils.common.text.converters import to_native, to_text

# vestrelctl's exit codes that a caller can do something about.
EXIT_CHANGED = 2
EXIT_NO_SERVICE = 3
EXIT_OCCUPIED = 4
EXIT_NO_SUCH_JOB = 7
EXIT_TOO_OLD = 10

# What messages call a document given as content; the action plugin puts src in its place.
CONTENT_LABEL = '<content>'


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
        rc, out, err = self.module.run_command(command, data=data, environ_update=self.env)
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


def parse_document(text):
    """The document as a tree, comments kept; None when it is no XML at all (apply then says why)."""
    builder = ElementTree.TreeBuilder(insert_comments=True, insert_pis=True)
    parser = ElementTree.XMLParser(target=builder)
    try:
        parser.feed(text.lstrip(u'\ufeff'))
        return parser.close()
    except ElementTree.ParseError:
        return None


def adjust_document(text, name, enabled):
    """The document with its job name and enabled flag set as asked.

    The text is rewritten only when something in it changes, so a document that already says
    what the task asks is applied exactly as written."""
    root = parse_document(text)
    if root is None or root.tag != 'Job':
        # Not a job document: apply refuses it with its own words.
        return text
    changed = False
    if name is not None and root.get('Name') != name:
        root.set('Name', name)
        changed = True
    if enabled is not None:
        wanted = 'true' if enabled else 'false'
        main = root.find('Main')
        if main is None:
            main = ElementTree.Element('Main')
            root.insert(0, main)
        flag = main.find('Enabled')
        if flag is None:
            flag = ElementTree.SubElement(main, 'Enabled')
        if (flag.text or '').strip() != wanted:
            flag.text = wanted
            changed = True
    if changed:
        text = ElementTree.tostring(root, encoding='unicode') + u'\n'
    return text


def read_target_file(module, path):
    try:
        with open(path, 'rb') as handle:
            return to_text(handle.read(), errors='surrogate_or_strict')
    except (IOError, OSError, UnicodeError) as error:
        module.fail_json(msg='cannot read the job document %s: %s' % (path, to_native(error)))


def error_text(error):
    """One of apply's errors worded as vestrelctl check words its findings: FILE:LINE: error: MESSAGE."""
    message = to_text(error.get('message') or '')
    where = to_text(error.get('file') or '')
    if error.get('line') is not None:
        where = '%s:%s' % (where, error['line'])
    return '%s: error: %s' % (where, message) if where else message


def apply_document(module, ctl, text, shown_name):
    """Hands the document to vestrelctl apply and reports what it did."""
    folder = tempfile.mkdtemp(prefix='vestrel_job.')
    try:
        document = os.path.join(folder, 'job.xml')
        # mkdtemp's folder is the caller's alone, so the document is never seen by others.
        with open(document, 'wb') as handle:
            handle.write(text.encode('utf-8'))
        args = ['apply', document, '--json']
        if module.check_mode:
            args.append('--check')
        if module._diff:
            args.append('--diff')
        rc, out, err = ctl.run(args)
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    try:
        report = json.loads(out) if out.strip() else None
    except ValueError:
        report = None
    if report is None or rc not in (0, EXIT_CHANGED, 1):
        ctl.fail('apply', rc, err, stdout=out)
    errors = report.get('errors') or []
    if rc == 1 or errors:
        messages = [error_text(e).replace(document, shown_name) for e in errors]
        if not messages:
            ctl.fail('apply', rc, err, stdout=out)
        module.fail_json(msg='the job document was refused: ' + '; '.join(messages), errors=messages, rc=rc)
    jobs = report.get('jobs') or []
    if len(jobs) != 1:
        module.fail_json(msg='vestrelctl apply reported %d jobs for one document' % len(jobs), stdout=out)
    for line in err.splitlines():
        if line.strip():
            module.warn(line.replace(document, shown_name))
    job = jobs[0]
    result = dict(changed=bool(report.get('changed')), name=job.get('name'), action=job.get('action'))
    if module._diff and job.get('diff'):
        result['diff'] = dict(prepared=job['diff'].replace(document, shown_name))
    return result


def present(module, ctl):
    params = module.params
    name = params['name']
    if params['src'] is not None:
        text = read_target_file(module, params['src'])
        shown = params['src']
    elif params['content'] is not None:
        text = params['content']
        shown = CONTENT_LABEL
    else:
        # Only the enabled flag: the job as the service holds it is the document.
        rc, text, err = ctl.run(['show', name, '--by-name'])
        if rc == EXIT_NO_SUCH_JOB:
            module.fail_json(msg='there is no job named %s to enable or disable; give src or content to create it'
                             % name)
        if rc != 0:
            ctl.fail('show', rc, err)
        shown = 'service/%s' % name
    text = adjust_document(text, name, params['enabled'])
    return apply_document(module, ctl, text, shown)


def absent(module, ctl):
    name = module.params['name']
    rc, before, err = ctl.run(['show', name, '--by-name'])
    if rc == EXIT_NO_SUCH_JOB:
        return dict(changed=False, name=name, action='none')
    if rc != 0:
        ctl.fail('show', rc, err)
    if not module.check_mode:
        rc, out, err = ctl.run(['remove', name, '--by-name'])
        if rc == EXIT_NO_SUCH_JOB:
            # Removed by someone else between the two commands: the job is gone all the same.
            return dict(changed=False, name=name, action='none')
        if rc != 0:
            ctl.fail('remove', rc, err)
    result = dict(changed=True, name=name, action='remove')
    if module._diff:
        result['diff'] = dict(before=before, after='', before_header='service/%s' % name, after_header='(absent)')
    return result


def main():
    module = AnsibleModule(
        argument_spec=dict(
            name=dict(type='str'),
            state=dict(type='str', default='present', choices=['present', 'absent']),
            src=dict(type='path'),
            content=dict(type='str'),
            enabled=dict(type='bool'),
            wait=dict(type='int', default=10),
            vestrelctl=dict(type='path'),
            runtime_dir=dict(type='path'),
        ),
        mutually_exclusive=[('src', 'content')],
        required_if=[('state', 'absent', ('name',))],
        supports_check_mode=True,
    )
    params = module.params
    if params['state'] == 'present' and params['src'] is None and params['content'] is None:
        if params['name'] is None or params['enabled'] is None:
            module.fail_json(msg='state=present needs src or content, or name and enabled for a job that exists')
    if params['state'] == 'absent' and (params['src'] is not None or params['content'] is not None
                                        or params['enabled'] is not None):
        module.fail_json(msg='state=absent takes only the name of the job')

    ctl = Ctl(module)
    if params['state'] == 'present':
        result = present(module, ctl)
    else:
        result = absent(module, ctl)
    module.exit_json(**result)


if __name__ == '__main__':
    main()
