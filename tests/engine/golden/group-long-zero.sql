select count(*) as num_num from sample_info where (num_state = 2 or num_state = 11) and num_deleted <> 1 and num_age = 0
