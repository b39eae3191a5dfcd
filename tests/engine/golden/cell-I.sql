select count(*) as num_num from sample_info where (chr_barcode is null or replace(replace(replace(replace(chr_barcode, ' ', ''), '	', ''), '', ''), '
', '') = '') and (chr_hospital is null or replace(replace(replace(replace(chr_hospital, ' ', ''), '	', ''), '', ''), '
', '') = '') and (num_state = 2 or num_state = 11) and num_deleted <> 1
