# -*- coding: utf-8 -*-
# Copyright: 2026 Lumenfold

from __future__ import absolute_import, division, print_function
__metaclass__ = type

from ansible.errors import AnsibleError
from ansible.module_utils.common.text.converters import to_native, to_text
from ansible.plugins.action import ActionBase


class ActionModule(ActionBase):
    """Reads vestrel_job's src on the controller, where the playbook's job documents live, and
    hands the module the document as content: the managed machine needs no copy of the file."""

    TRANSFERS_FILES = False

    def run(self, tmp=None, task_vars=None):
        if task_vars is None:
            task_vars = dict()
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp

        module_args = self._task.args.copy()
        src = module_args.pop('src', None)
        if src is not None:
            if module_args.get('content') is not None:
                result.update(failed=True, msg='parameters are mutually exclusive: src|content')
                return result
            try:
                # Found like the copy module's src (the role's or playbook's files folder),
                # and decrypted when it is an ansible-vault file.
                path = self._loader.get_real_file(self._find_needle('files', src), decrypt=True)
                with open(path, 'rb') as handle:
                    module_args['content'] = to_text(handle.read(), errors='surrogate_or_strict')
            except (AnsibleError, IOError, OSError, UnicodeError) as error:
                result.update(failed=True, msg='cannot read the job document %s: %s' % (src, to_native(error)))
                return result
            finally:
                self._loader.cleanup_all_tmp_files()

        result.update(self._execute_module(module_args=module_args, task_vars=task_vars))
        if src is not None:
            name_src_in(result, src)
        return result


# What the module calls a document given as content (its CONTENT_LABEL).
CONTENT_LABEL = '<content>'


def name_src_in(result, src):
    """The module saw only content: its messages and diff name the file the user gave instead."""
    def named(text):
        return text.replace(CONTENT_LABEL, src) if isinstance(text, str) else text

    for key in ('msg', 'errors', 'warnings'):
        if isinstance(result.get(key), list):
            result[key] = [named(item) for item in result[key]]
        elif key in result:
            result[key] = named(result[key])
    diff = result.get('diff')
    if isinstance(diff, dict) and 'prepared' in diff:
        diff['prepared'] = named(diff['prepared'])
